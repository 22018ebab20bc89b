#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/column_device_panels.h"
#include "explorers/computer_file_browser_component.h"
#include "ui/panels/custom_message_box.h"

// One column of the explore page. It shows one of four things, chosen from the page's EXPLORE node:
// the computer browser (left column only, while "My Computer" is chosen), the device explorer panel
// for the two file systems, the project panel for "/projects", "/presets" and "/samples" (the last
// with a warning under it that samples are shared), or the sound-bank panel. It adds its own COLUMN
// node to COLUMNS and keeps its device-side panels pointed at the connected device.
// Message thread only.
class ColumnViewComponent : public juce::Component,
                            public juce::ValueTree::Listener,
                            public juce::AsyncUpdater
{
public:
    ColumnViewComponent (juce::ValueTree columns, int columnIndex, const juce::WildcardFileFilter* fileFilter,
                         juce::ValueTree devices, juce::ValueTree audioPreview, FerrinApiIfc& api, juce::ValueTree explore,
                         ListingCache& listingCache, SlotClipboard& projectClipboard, SlotClipboard& soundBankClipboard,
                         LastSelectedFile& lastSelectedFile, const ColumnDevicePanelsFactory& makePanels = makeColumnDevicePanels);
    ~ColumnViewComponent() override;

    // COLUMN "targetMachine", written only when it differs.
    void setTargetMachine (int deviceIndex);
    // The page's new computer-side filter (which the page keeps owning) and its pattern text.
    void setFileFilter (const juce::WildcardFileFilter* newFilter, const juce::String& pattern);

    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void handleAsyncUpdate() override;

    juce::ValueTree getColumnTree() const { return columnTree; }
    int getColumnIndex() const noexcept { return columnIndex; }
    ColumnDevicePanels& getPanels() { return *panels; }
    // nullptr in the right column.
    ComputerFileBrowserComponent* getComputerBrowser() { return computerBrowser.get(); }
    CustomMessageBox& getSharedSamplesWarning() { return sharedSamplesWarning; }

private:
    bool isDevicesOrAbove (const juce::ValueTree& tree) const;
    bool isComputerMode() const;

    juce::ValueTree exploreTree;
    juce::ValueTree columnTree;
    juce::ValueTree devicesTree;
    const int columnIndex;
    std::unique_ptr<ColumnDevicePanels> panels;
    std::unique_ptr<ComputerFileBrowserComponent> computerBrowser;
    CustomMessageBox sharedSamplesWarning {
        "Attention", "Samples are shared across projects. Removing or rearranging them may affect existing patterns."
    };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnViewComponent)
};
