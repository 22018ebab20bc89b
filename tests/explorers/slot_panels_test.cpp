/*
 * Checks the layout, bank buttons and painting of the two panels that put a slot table under a row
 * of controls. A listing is handed to dataListingChanged, which schedules an update that builds
 * the bank buttons later, so the tests pump messages until the buttons are there before reading
 * them. The chosen bank decides the path of the table, and a new device takes both back to bank A.
 * The fixture's devices, cache, clipboard and selection are shared by the panels of a test.
 */
#include <gtest/gtest.h>

#include "data_slot_fixture.h"
#include "explorers/plus_vault_backup.h"
#include "explorers/project_backup.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/snapshot_folder.h"
#include "ui/hue_palette.h"

using namespace ferrin::testing;

namespace
{
// Entries alike in everything but their name, which counts up from "A": banks (3) gives A, B and
// C. Beyond 26 the names would no longer be letters.
std::vector<DataListingEntry> banks (int count)
{
    std::vector<DataListingEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back ({ juce::String::charToString ((juce::juce_wchar) ('A' + i)), -1, 0, true, false, true, true });
    return entries;
}
} // namespace

TEST_F (DataSlotTest, PanelLayouts)
{
    ProjectBackup projects (api, devices, cache, clipboard, 0, selection);
    projects.setSize (390, 300);
    // The button ends 2 pixels from the right edge: 366 + 22 = 388 of 390. The table leaves 1
    // pixel free on the left, right and bottom for the outline: 1 + 388 = 389 and 33 + 266 = 299.
    EXPECT_EQ (projects.refreshButton.getBounds(), juce::Rectangle<int> (366, 3, 22, 22));
    EXPECT_EQ (projects.list.getBounds(), juce::Rectangle<int> (1, 33, 388, 266));
    EXPECT_EQ (projects.refreshButton.getName(), "Refresh");
    EXPECT_EQ (projects.refreshButton.findColour (RefreshButton::glyphColourId), juce::Colour (huePaletteFor (projects, 2).bright));
    EXPECT_EQ (projects.refreshButton.findColour (RefreshButton::glyphDownColourId), juce::Colour (huePaletteFor (projects, 2).dark));
    EXPECT_EQ (projects.list.hue, 2);

    PlusVaultBackup vault (api, devices, cache, clipboard, 0, selection);
    vault.setSize (390, 300);
    // Without a listing there are no buttons, yet bank A is already the path. The table starts at
    // 29 and moves down to 33 once buttons fill the row.
    EXPECT_TRUE (vault.getBankButtons().empty());
    EXPECT_EQ (vault.list.getBounds(), juce::Rectangle<int> (1, 29, 388, 270));
    EXPECT_EQ (vault.list.getPath(), "/soundbanks/A");

    vault.dataListingChanged ("/soundbanks", banks (16));
    // Waits for the selection as well as the number of buttons, since both are part of the
    // finished update.
    ASSERT_TRUE (pumpUntil ([&] { return vault.getBankButtons().size() == 16 && vault.getBankButtons()[0]->getToggleState(); }));
    // Each button is 19 wide with a gap of 4, a step of 23. The sixteenth ends at 15 * 23 + 19 =
    // 364, which still fits in the width of 390.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (vault.getBankButtons()[i]->getBounds(), juce::Rectangle<int> ((int) i * 23, 0, 19, 29)) << i;
    EXPECT_FALSE (vault.getBankStrip().getHorizontalScrollBar().isVisible()) << "sixteen banks share the row";
    EXPECT_EQ (vault.list.getBounds(), juce::Rectangle<int> (1, 33, 388, 266));

    // Tiny panels keep every size at zero or more.
    vault.setSize (10, 2);
    EXPECT_GE (vault.list.getHeight(), 0);
    EXPECT_GE (vault.getBankButtons()[0]->getWidth(), 0);
    projects.setSize (0, 0);
    // Taking the margins from a size of zero would give a negative width and height; they stop at
    // 0, and the top stays within the panel.
    EXPECT_EQ (projects.list.getBounds(), juce::Rectangle<int> (1, 0, 0, 0));
}

// However many banks a device has, every button keeps a width its name reads at and can be
// scrolled to and chosen; the slot table stays below the buttons.
TEST_F (DataSlotTest, ManyBanksKeepReadableButtonsInAScrollingRow)
{
    PlusVaultBackup vault (api, devices, cache, clipboard, 0, selection);
    vault.setSize (390, 300);
    // Both rounds use the same panel, so the second also replaces 72 buttons by 128 while a bank
    // is already chosen.
    for (const auto count : { 72, 128 })
    {
        SCOPED_TRACE (count);
        std::vector<DataListingEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back ({ juce::String (i + 1), -1, 0, true, false, true, true });
        vault.dataListingChanged ("/soundbanks", entries);
        ASSERT_TRUE (pumpUntil ([&] { return vault.getBankButtons().size() == (size_t) count; }));

        auto& strip = vault.getBankStrip();
        EXPECT_TRUE (strip.getHorizontalScrollBar().isVisible()) << "the row scrolls";
        EXPECT_LE (strip.getBottom() + 4, vault.list.getY()) << "the table starts below the row and its scroll bar";
        EXPECT_LE (strip.getRight(), vault.refreshButton.getX());
        for (const auto& button : vault.getBankButtons())
        {
            EXPECT_GE (button->getWidth(), PlusVaultBackup::readableWidth (*button)) << button->getButtonText();
            EXPECT_GE (button->getWidth(), PlusVaultBackup::minimumBankButtonWidth);
            EXPECT_EQ (button->getHeight(), 29);
        }

        // The last bank: scrolled to, it is in full view and a click chooses it.
        auto& last = *vault.getBankButtons().back();
        // Puts the right end of the view on the right edge of the last button, the farthest the
        // row needs to scroll.
        strip.setViewPosition (last.getRight() - strip.getViewWidth(), 0);
        EXPECT_TRUE (strip.getViewArea().contains (last.getBounds()));
        // The click is delivered through a posted message, so the path changes only while messages
        // are pumped.
        last.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return vault.list.getPath() == "/soundbanks/" + juce::String (count); }));

        // A new listing keeps the chosen bank's button in view.
        strip.setViewPosition (0, 0);
        vault.dataListingChanged ("/soundbanks", entries);
        // The number of buttons is the same before and after this listing, so it can't show that
        // the update has run. The end of the pending update does. The button is then fetched anew,
        // as the update may have replaced the one that last refers to.
        ASSERT_TRUE (pumpUntil ([&] { return ! vault.isUpdatePending() && vault.getBankButtons().back()->getToggleState(); }));
        EXPECT_TRUE (strip.getViewArea().contains (vault.getBankButtons().back()->getBounds()));
    }
}

TEST_F (DataSlotTest, BankButtonsFollowTheListingAndTheDevice)
{
    PlusVaultBackup vault (api, devices, cache, clipboard, 0, selection);
    vault.setSize (390, 300);
    vault.dataListingChanged ("/soundbanks", banks (3));
    ASSERT_TRUE (pumpUntil ([&] { return vault.getBankButtons().size() == 3; }));

    vault.getBankButtons()[2]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return vault.list.getPath() == "/soundbanks/C"; }));
    EXPECT_EQ (vault.getCurrentBank(), "C");

    // A new bank list keeps the current bank selected.
    vault.dataListingChanged ("/soundbanks", banks (4));
    // Going from three buttons to four shows that the new listing is in, and C must still be the
    // one switched on.
    ASSERT_TRUE (pumpUntil ([&] { return vault.getBankButtons().size() == 4 && vault.getBankButtons()[2]->getToggleState(); }));
    EXPECT_EQ (vault.list.getPath(), "/soundbanks/C");
    EXPECT_EQ (vault.getBankButtons()[2]->getComponentID(), "C");
    EXPECT_EQ (vault.getBankButtons()[2]->getState(), juce::Button::buttonNormal)
        << "selected without a press that only painting the button releases";

    // Listings of other paths leave the buttons alone.
    vault.dataListingChanged ("/soundbanks/C", {});
    // Read straight after the call, without pumping, so an update scheduled by the listing of a
    // single bank would still be pending here.
    EXPECT_FALSE (vault.isUpdatePending());

    // The bank chosen on one device isn't carried to the next: C gives way to A, and the table has
    // its new path and device as soon as the call returns.
    vault.setDeviceIndex (42);
    EXPECT_EQ (vault.getCurrentBank(), "A");
    EXPECT_EQ (vault.list.getPath(), "/soundbanks/A");
    EXPECT_EQ (vault.list.deviceIndex, 42);
}

TEST_F (DataSlotTest, PanelsPaintTheirOutlineAroundTheTable)
{
    ProjectBackup projects (api, devices, cache, clipboard, 0, selection);
    projects.setSize (300, 200);
    const auto image = paintComponent (projects);
    // The first point is on the left edge and the second on the line just above the table, which
    // starts at 33. The third lies in the bar over the table, where the background shows.
    EXPECT_EQ (pixelAt (image, 0, 100), juce::Colour (0xff646464));
    EXPECT_EQ (pixelAt (image, 150, 32), juce::Colour (0xff646464));
    EXPECT_EQ (pixelAt (image, 150, 10), juce::Colour (0xff1e1e1e));
}

TEST_F (DataSlotTest, Snapshots)
{
    ProjectBackup projects (api, devices, cache, clipboard, 0, selection);
    projects.setSize (480, 260);
    projects.list.showSampleColumns (true);
    projects.list.dataKind = FsDataList::sampleKind;
    projects.list.setPath ("/samples");
    list (projects.list, { slotEntry (1, true, true, 96064, "Kick"), slotEntry (2, true, true, 48, "Click"), slotEntry (3, true, false, 2 * 48000 * 3 + 64, "Pad (protected)"), slotEntry (4, false), slotEntry (5, false) });
    projects.list.selectRow (0);
    selection.setSelectedFile ({ "R", "Name", "Path", 0 });
    // The table makes its cell components in a later update; a picture taken before that would
    // lack the names.
    ASSERT_TRUE (pumpUntil ([&] { return projects.list.getCellComponent (FsDataList::nameColumn, 2) != nullptr; }));
    const auto samples = projects.createComponentSnapshot (projects.getLocalBounds());
    EXPECT_TRUE (saveSnapshot (samples, "project-panel-samples"));
    // The selected row is highlighted; odd and even rows alternate.
    const auto rowAt = [&] (int row) { return projects.list.getY() + projects.list.getHeaderHeight() + row * 21 + 10; };
    // Rows count from 0, so 3 and 4 are the last two entries, slots 4 and 5. Neither is selected,
    // which leaves the plain colours of an odd and an even row.
    EXPECT_EQ (samples.getPixelAt (470, rowAt (3)).getARGB(), 0xff1e1e1eu);
    EXPECT_EQ (samples.getPixelAt (470, rowAt (4)).getARGB(), 0xff222222u);
    // Rows 0 and 4 are both even, so a difference between them comes from the selection and not
    // from the alternating colours.
    EXPECT_NE (samples.getPixelAt (470, rowAt (0)), samples.getPixelAt (470, rowAt (4)));

    PlusVaultBackup vault (api, devices, cache, clipboard, 1, selection);
    vault.setSize (480, 260);
    vault.dataListingChanged ("/soundbanks", banks (8));
    ASSERT_TRUE (pumpUntil ([&] { return vault.getBankButtons().size() == 8 && vault.getBankButtons()[0]->getToggleState(); }));
    list (vault.list, { slotEntry (1, true, true, 0, "Bass"), slotEntry (2, true, false, 0, "Lead"), slotEntry (3, false) });
    ASSERT_TRUE (pumpUntil ([&] { return vault.list.getCellComponent (FsDataList::nameColumn, 1) != nullptr; }));
    EXPECT_TRUE (saveSnapshot (vault.createComponentSnapshot (vault.getLocalBounds()), "sound-bank-panel"));
}
