#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

#include "explorers/fs_data_list.h"
#include "explorers/refresh_button.h"
#include "ui/widgets/action_button.h"

// The sound-bank panel: a row of bank buttons built from the banks under "/soundbanks", and below
// it the slots of the chosen bank, with a refresh button in the top right corner. The buttons share
// the row while each stays readable; more banks than that keep their readable width in a row that
// scrolls sideways. The bank returns to "A" whenever the device changes. Message thread only.
class PlusVaultBackup : public juce::Component,
                        public juce::Button::Listener,
                        public ListingCacheIfc::Listener,
                        public juce::AsyncUpdater
{
public:
    PlusVaultBackup (FerrinApiIfc& api, juce::ValueTree devices, ListingCache& listingCache, SlotClipboard& clipboard, int columnIndex,
                     LastSelectedFile& lastSelectedFile);
    ~PlusVaultBackup() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing) override;
    void handleAsyncUpdate() override;

    void requestBankList();
    void setDeviceIndex (int index);

    const std::vector<std::unique_ptr<ActionButton>>& getBankButtons() const { return bankButtons; }
    // The scrolling row that holds the bank buttons.
    juce::Viewport& getBankStrip() { return bankStrip; }

    // The narrowest a bank button gets, wider where its text needs it.
    static constexpr int minimumBankButtonWidth = 18;
    static constexpr int bankScrollBarThickness = 8;
    // The width at which a bank button's text reads whole.
    static int readableWidth (ActionButton&);
    const juce::String& getCurrentBank() const { return currentBank; }

    std::vector<std::unique_ptr<ActionButton>> bankButtons;
    FsDataList list;
    RefreshButton refreshButton;

private:
    void showCurrentBankButton();

    juce::Viewport bankStrip;
    juce::Component bankRow;
    int deviceIndex = 0;
    juce::String currentBank { "A" };
    ListingCache& listingCache;
    std::mutex bankListingMutex;
    std::vector<DataListingEntry> bankListing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlusVaultBackup)
};
