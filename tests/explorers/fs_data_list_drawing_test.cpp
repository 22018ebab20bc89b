// How the data-slot table draws its rows: an even highlight across a selected row and names drawn
// whole, also when only part of a row is repainted (as under a closing menu or tooltip).
#include <gtest/gtest.h>

#include "data_slot_fixture.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/snapshot_folder.h"
#include "ui/hue_palette.h"

using namespace ferrin::testing;

namespace
{
std::vector<DataListingEntry> projectSlots()
{
    return { slotEntry (1, true, true, 0, "Demo song"), slotEntry (2, true, true, 0, "Sketch"),
             slotEntry (3, false), slotEntry (4, true, true, 0, "Beat with samples"),
             slotEntry (5, true, false, 0, "Factory demo"), slotEntry (6, false),
             slotEntry (7, false), slotEntry (8, false) };
}
} // namespace

TEST_F (DataSlotTest, SelectedRowHasOneEvenHighlight)
{
    auto table = makeTable ("/projects");
    list (*table, projectSlots());
    table->selectRow (3);

    const auto image = paintComponent (*table);
    saveSnapshot (image, "data-slot-table-selected-row");
    const auto row = table->getRowPosition (3, true);
    const auto y = row.getY() + 2; // above every glyph of the row
    const auto& header = table->getHeader();

    // One sample in each column and one right of the last: the same colour everywhere.
    std::vector<int> xs;
    for (int i = 0; i < header.getNumColumns (true); ++i)
        xs.push_back (header.getColumnPosition (i).getRight() - 3);
    xs.push_back (header.getTotalWidth() + 10);

    const auto expected = pixelAt (image, xs.back(), y);
    for (auto x : xs)
        EXPECT_TRUE (coloursMatch (pixelAt (image, x, y), expected, 1)) << "x " << x << ": " << pixelAt (image, x, y).toDisplayString (true)
                                                                        << " beside " << expected.toDisplayString (true);
    EXPECT_FALSE (coloursMatch (expected, pixelAt (image, xs.back(), table->getRowPosition (5, true).getY() + 2), 1))
        << "the highlight differs from an unselected row";
}

TEST_F (DataSlotTest, NamesAreWholeWhenPartOfARowIsRepainted)
{
    auto table = makeTable ("/projects");
    list (*table, projectSlots());
    table->selectRow (3);
    const auto whole = paintComponent (*table);
    const auto nameColour = juce::Colour (huePaletteFor (*table, 2).bright);

    for (auto rowIndex : { 3, 4 })
    {
        SCOPED_TRACE (rowIndex);
        const auto row = table->getRowPosition (rowIndex, true);

        // Bands that hold the tops or the bottoms of the glyphs, but not the row's middle.
        for (auto band : { row.withHeight (7), row.withTop (row.getY() + 14) })
        {
            const auto part = table->createComponentSnapshot (band, true, 1.0f).convertedToFormat (juce::Image::ARGB);
            const auto expected = whole.getClippedImage (band);
            const auto drawn = countPixels (part, part.getBounds(), nameColour, 60);
            EXPECT_GT (countPixels (expected, expected.getBounds(), nameColour, 60), 0) << "glyphs reach into the band";
            EXPECT_EQ (drawn, countPixels (expected, expected.getBounds(), nameColour, 60)) << band.toString();
        }
    }
}
