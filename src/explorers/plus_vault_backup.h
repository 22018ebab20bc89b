#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

#include "explorers/fs_data_list.h"
#include "explorers/refresh_button.h"
#include "ui/widgets/action_button.h"

// The sound-bank panel: a row of bank buttons built from the banks under "/soundbanks", and below
// it the slots of the chosen bank, with a refresh button in the top right corner. The bank returns
// to "A" whenever the device changes. Message thread only.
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
    const juce::String& getCurrentBank() const { return currentBank; }

    std::vector<std::unique_ptr<ActionButton>> bankButtons;
    FsDataList list;
    RefreshButton refreshButton;

private:
    int deviceIndex = 0;
    juce::String currentBank { "A" };
    ListingCache& listingCache;
    std::mutex bankListingMutex;
    std::vector<DataListingEntry> bankListing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlusVaultBackup)
};
