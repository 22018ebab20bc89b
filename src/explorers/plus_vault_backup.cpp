/*
 * Turns the cache's listing of "/soundbanks" into a row of radio buttons and points the slot list
 * at the bank whose button is on. requestBankList asks the cache, dataListingChanged stores the
 * answer, and handleAsyncUpdate then rebuilds the buttons, toggles the one named by currentBank
 * and lays the panel out again. That toggle and a user's click both end in buttonClicked, which
 * turns the bank name into the list's path. currentBank outlives the buttons, so a rebuild keeps
 * the choice.
 */
#include "explorers/plus_vault_backup.h"

#include "base/thread_checks.h"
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
    FERRIN_ASSERT_MESSAGE_THREAD();
    setName ("SoundBankPanel");
    setUpSlotPanel (*this, *this, list, refreshButton);
    // The viewport must not delete bankRow, which is a member of this panel.
    bankStrip.setViewedComponent (&bankRow, false);
    bankStrip.setScrollBarsShown (false, true, false, true);
    bankStrip.setScrollBarThickness (bankScrollBarThickness);
    addAndMakeVisible (bankStrip);
    listingCache.addListener (this);
}

PlusVaultBackup::~PlusVaultBackup()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    cancelPendingUpdate();
    listingCache.removeListener (this);
    refreshButton.removeListener (this);
    for (auto& button : bankButtons)
        button->removeListener (this);
}

void PlusVaultBackup::paint (juce::Graphics& g)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    paintSlotPanel (g, *this, list);
}

int PlusVaultBackup::readableWidth (ActionButton& button)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    constexpr int height = 29;
    // A best width of 50 gives 50 - 29 + 6 = 27; one of 35 gives 12 and is raised to the minimum
    // of 18.
    return juce::jmax (minimumBankButtonWidth, button.getBestWidthForHeight (height) - height + 6);
}

void PlusVaultBackup::resized()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto width = getWidth(), height = getHeight();
    refreshButton.setBounds (width - 24, 3, 22, 22);
    auto top = juce::jmin (height, 29);
    auto rest = height - top;

    const auto stripWidth = width - juce::jmin (width, 22);
    if (bankButtons.empty())
    {
        bankStrip.setBounds ({});
    }
    else
    {
        // A panel 222 wide has a strip of 200: six banks get 33 each, so the buttons are 29 wide
        // with gaps of 4, and the 2 pixels left over stay at the right.
        const auto share = stripWidth / (int) bankButtons.size();
        auto widest = 0;
        for (auto& button : bankButtons)
            widest = juce::jmax (widest, readableWidth (*button));

        if (share - 4 >= widest)
        {
            auto available = stripWidth;
            int x = 0;
            for (auto& button : bankButtons)
            {
                const auto w = juce::jmin (available, share);
                button->setBounds (x, 0, juce::jmax (0, w - 4), top);
                x += w;
                available -= w;
            }
            bankRow.setSize (stripWidth, top);
            bankStrip.setBounds (0, 0, stripWidth, top);
        }
        else
        {
            // Too many banks to share the row readably: each keeps its width and the row scrolls,
            // its scroll bar under the buttons.
            int x = 0;
            for (auto& button : bankButtons)
            {
                const auto w = readableWidth (*button);
                button->setBounds (x, 0, w, top);
                x += w + 4;
            }
            bankRow.setSize (x, top);
            const auto scrollBar = juce::jmin (rest, bankScrollBarThickness);
            // Its end keeps the gap that the last shared button has, clear of the refresh button.
            bankStrip.setBounds (0, 0, juce::jmax (0, stripWidth - 4), top + scrollBar);
            top += scrollBar;
            rest -= scrollBar;
        }
        const auto gap = juce::jmin (rest, 4);
        top += gap;
        rest -= gap;
    }

    // The one-pixel inset at the sides and bottom leaves room for the outline that paintSlotPanel
    // draws just outside the list.
    list.setBounds (1, top, juce::jmax (0, width - 2), juce::jmax (0, rest - 1));
}

void PlusVaultBackup::showCurrentBankButton()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto& button : bankButtons)
    {
        if (button->getButtonText() != currentBank)
            continue;
        const auto shown = bankStrip.getViewArea();
        // A button already wholly in view leaves the scroll position alone; otherwise it is
        // centred: at x 300, 20 wide, in a view of 200, the row scrolls to 300 - 90 = 210.
        if (button->getX() < shown.getX() || button->getRight() > shown.getRight())
            bankStrip.setViewPosition (juce::jmax (0, button->getX() - (shown.getWidth() - button->getWidth()) / 2), 0);
        return;
    }
}

void PlusVaultBackup::buttonClicked (juce::Button* button)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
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
    FERRIN_ASSERT_MESSAGE_THREAD();
    listingCache.requestRefresh (2, bankFolder);
}

void PlusVaultBackup::setDeviceIndex (int index)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // An unchanged index keeps the chosen bank and requests nothing; deviceIndex starts at 0, so
    // this holds for a first call with 0 too.
    if (index == deviceIndex)
        return;
    deviceIndex = index;
    requestBankList();
    if (list.deviceIndex != index)
    {
        // Another unit's slots under the same rows: nothing chosen on the first stays chosen.
        list.deselectAllRows();
        list.deviceIndex = index;
        list.requestRefresh();
    }
    // No button is toggled here: the next rebuild selects the one whose text matches.
    currentBank = "A";
    list.setPath (bankPath (currentBank));
}

void PlusVaultBackup::dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Listings of other paths, such as "/soundbanks/A", are not bank lists and must not rebuild
    // the row.
    if (path != bankFolder)
        return;
    {
        const std::lock_guard lock (bankListingMutex);
        bankListing = listing;
    }
    // Changes that arrive before the update runs collapse into one rebuild from the latest
    // listing.
    triggerAsyncUpdate();
}

void PlusVaultBackup::handleAsyncUpdate()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto& button : bankButtons)
    {
        button->removeListener (this);
        bankRow.removeChildComponent (button.get());
    }
    bankButtons.clear();

    {
        // Released before the selection below, which runs buttonClicked and so calls into the
        // list; this mutex cannot be locked twice by one thread.
        const std::lock_guard lock (bankListingMutex);
        for (const auto& entry : bankListing)
        {
            // The text must be the bare bank name, since buttonClicked builds the path from it.
            auto button = std::make_unique<ActionButton> (entry.name, juce::String());
            button->setComponentID (entry.name);
            bankRow.addAndMakeVisible (*button);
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

    // The panel's own size has not changed, so the layout has to be run by hand;
    // showCurrentBankButton then needs the new button bounds.
    resized();
    showCurrentBankButton();
}
