#pragma once

#include <array>
#include <atomic>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/column_view_component.h"
#include "explorers/connected_devices_combo_box.h"
#include "explorers/last_selected_file.h"
#include "pages/audio_preview_component.h"
#include "state/listing_cache.h"
#include "ui/widgets/column_separator_bar.h"

// The explore page: two columns with a drag bar between them, the device selector ("My Computer" or
// a connected machine) and the data-source selector above them, and the sample preview strip below.
// It owns EXPLORE: which machine and data source the columns show, and an open request for a
// computer file. It offers the data sources that the connected device's methods and its data-store
// root announce, and filters the computer side to the file kinds of the chosen data source.
// Message thread only.
class ExplorerPage : public juce::Component,
                     public juce::ValueTree::Listener,
                     public juce::ComboBox::Listener,
                     public ListingCacheIfc::Listener,
                     public juce::AsyncUpdater
{
public:
    ExplorerPage (juce::ValueTree devices, juce::ValueTree columns, juce::ValueTree audioPreview, juce::ValueTree currentPage,
                  FerrinApiIfc& api, ListingCache& listingCache, const ColumnDevicePanelsFactory& makePanels = makeColumnDevicePanels);
    ~ExplorerPage() override;

    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing) override;
    void handleAsyncUpdate() override;

    juce::ValueTree getExploreTree() const { return explore; }
    ColumnViewComponent& getColumn (int index) { return *columnViews[static_cast<size_t> (index)]; }
    ConnectedDevicesComboBox& getDeviceSelector() { return *deviceSelector; }
    juce::ComboBox& getDataSourceSelector() { return dataSourceSelector; }
    ColumnSeparatorBar& getDragBar() { return *dragBar; }
    AudioPreviewComponent& getPreview() { return *preview; }
    const juce::String& getFilterPattern() const { return filterPattern; }
    const juce::WildcardFileFilter& getFileFilter() const { return *fileFilter; }

private:
    std::unique_ptr<ColumnViewComponent> makeColumnView (juce::ValueTree columns, int columnIndex, const juce::WildcardFileFilter* filter,
                                                         juce::ValueTree devices, juce::ValueTree audioPreview, FerrinApiIfc& api,
                                                         juce::ValueTree explore, ListingCache& listingCache,
                                                         SlotClipboard& projectClipboard, SlotClipboard& soundBankClipboard,
                                                         LastSelectedFile& selection);
    void updateFromState();
    void readDeviceCapabilities();
    void clearDataFlags();
    void applyDataSourceFilter (int dataSource);
    juce::String filterPatternFor (int dataSource, int productType);
    void serveOpenRequest (int request);

    LastSelectedFile lastSelectedFile;
    // Shared by the project panels of both columns, and by their sound-bank panels.
    SlotClipboard projectClipboard, soundBankClipboard;
    juce::AudioFormatManager formatManager;
    juce::AudioDeviceManager audioDeviceManager;
    std::unique_ptr<juce::WildcardFileFilter> fileFilter;
    juce::String filterPattern;
    std::array<std::unique_ptr<ColumnViewComponent>, 2> columnViews;
    std::unique_ptr<AudioPreviewComponent> preview;
    juce::ValueTree explore;
    juce::ValueTree devices;
    juce::ValueTree columnsTree;
    std::unique_ptr<ConnectedDevicesComboBox> deviceSelector;
    juce::ComboBox dataSourceSelector { {} };
    juce::StretchableLayoutManager layout;
    std::unique_ptr<ColumnSeparatorBar> dragBar;
    ListingCache& listingCache;
    const ColumnDevicePanelsFactory panelsFactory;
    bool hasSampleStorage = false;
    bool hasRawStorage = false;
    std::atomic<bool> dataHasSamples { false }, dataHasProjects { false }, dataHasSoundbanks { false }, dataHasPresets { false },
        dataRootListed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExplorerPage)
};
