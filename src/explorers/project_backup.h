#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/fs_data_list.h"
#include "explorers/refresh_button.h"

// Colours both slot panels give their refresh button: its glyph in the table's hue.
void styleSlotPanelRefreshButton (RefreshButton& button, const juce::Component& panel);

// Draws the panel's background and the outline around its table.
void paintSlotPanel (juce::Graphics& g, const juce::Component& panel, const juce::Component& table);

// The project panel: one flat data path ("/projects" at first; the column view switches it to
// "/presets" or "/samples") with a refresh button in its top right corner. Message thread only.
class ProjectBackup : public juce::Component,
                      public juce::Button::Listener
{
public:
    ProjectBackup (FerrinApiIfc& api, juce::ValueTree devices, ListingCache& listingCache, SlotClipboard& clipboard, int columnIndex,
                   LastSelectedFile& lastSelectedFile);
    ~ProjectBackup() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    FsDataList list;
    RefreshButton refreshButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectBackup)
};
