#include "explorers/plus_vault_backup.h"

#include "explorers/project_backup.h"

namespace
{
const juce::String bankFolder ("/soundbanks");

std::string bankPath (const juce::String& bank)
{
    return (bankFolder + "/" + bank).toStdString();
}
} // namespace

PlusVaultBackup::PlusVaultBackup (FerrinApiIfc& api, juce::ValueTree devices, ListingCache& cache, SlotClipboard& clipboard,
                                  int columnIndex, LastSelectedFile& lastSelectedFile)
    : list (api, std::move (devices), bankPath ("A"), FsDataList::soundKind, cache, clipboard, columnIndex, lastSelectedFile),
      refreshButton (cache),
      listingCache (cache)
{
    setName ("SoundBankPanel");
    setUpSlotPanel (*this, *this, list, refreshButton);
    listingCache.addListener (this);
}

PlusVaultBackup::~PlusVaultBackup()
{
    cancelPendingUpdate();
    listingCache.removeListener (this);
    refreshButton.removeListener (this);
    for (auto& button : bankButtons)
        button->removeListener (this);
}

void PlusVaultBackup::paint (juce::Graphics& g)
{
    paintSlotPanel (g, *this, list);
}

void PlusVaultBackup::resized()
{
    const auto width = getWidth(), height = getHeight();
    refreshButton.setBounds (width - 24, 3, 22, 22);
    auto top = juce::jmin (height, 29);
    auto rest = height - top;

    if (! bankButtons.empty())
    {
        auto available = width - juce::jmin (width, 22);
        const auto share = available / (int) bankButtons.size();
        int x = 0;
        for (auto& button : bankButtons)
        {
            const auto w = juce::jmin (available, share);
            button->setBounds (x, 0, juce::jmax (0, w - 4), top);
            x += w;
            available -= w;
        }
        const auto gap = juce::jmin (rest, 4);
        top += gap;
        rest -= gap;
    }

    list.setBounds (1, top, juce::jmax (0, width - 2), juce::jmax (0, rest - 1));
}

void PlusVaultBackup::buttonClicked (juce::Button* button)
{
    if (button == &refreshButton)
    {
        list.requestRefresh();
        requestBankList();
        return;
    }
    currentBank = button->getButtonText();
    list.setPath (bankPath (currentBank));
}

void PlusVaultBackup::requestBankList()
{
    listingCache.requestRefresh (2, bankFolder);
}

void PlusVaultBackup::setDeviceIndex (int index)
{
    if (index == deviceIndex)
        return;
    deviceIndex = index;
    requestBankList();
    if (list.deviceIndex != index)
    {
        list.deviceIndex = index;
        list.requestRefresh();
    }
    currentBank = "A";
    list.setPath (bankPath (currentBank));
}

void PlusVaultBackup::dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing)
{
    if (path != bankFolder)
        return;
    {
        const std::lock_guard lock (bankListingMutex);
        bankListing = listing;
    }
    triggerAsyncUpdate();
}

void PlusVaultBackup::handleAsyncUpdate()
{
    for (auto& button : bankButtons)
    {
        button->removeListener (this);
        removeChildComponent (button.get());
    }
    bankButtons.clear();

    {
        const std::lock_guard lock (bankListingMutex);
        for (const auto& entry : bankListing)
        {
            auto button = std::make_unique<ActionButton> (entry.name, juce::String());
            button->setComponentID (entry.name);
            addAndMakeVisible (*button);
            button->setRadioGroupId (1);
            button->setClickingTogglesState (true);
            button->addListener (this);
            button->setColour (0x2002040, juce::Colour (0xff646464));
            bankButtons.push_back (std::move (button));
        }
    }

    // Selected as a click selects it, but without triggerClick's flash: a button shown pressed
    // until it is painted keeps a 10 Hz timer running while its page is out of sight.
    for (auto& button : bankButtons)
        if (button->getButtonText() == currentBank)
            button->setToggleState (true, juce::sendNotification);

    resized();
}
