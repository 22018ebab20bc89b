// Painting the program's widgets beside JUCE's nearest widget of the same size under
// LookAndFeel_V4 (side_by_side.h: "ratio" is ours over JUCE's), and the cost of one frame of a
// table page of 50 rows of 4 name cells.
#include "side_by_side.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/labeled_on_off_button.h"
#include "ui/widgets/small_label.h"
#include "ui/widgets/table_small_label.h"

#include <memory>

namespace
{
using ferrin::bench::compare;
using ferrin::bench::environment;

constexpr int width = 120, height = 24, paintsPerIteration = 20;

struct Pair
{
    // Not owned. It points at string literals, which live as long as the program.
    const char* name;
    std::unique_ptr<juce::Component> ours, theirs;
};

// Builds the pair for one benchmark argument. Index 4, like any value without its own case, lands
// in default, so a new case also needs the DenseRange at the end widened.
Pair makePair (int index)
{
    const juce::String text ("Samples");

    switch (index)
    {
        case 0:
        {
            // Held by its concrete type because setHue is not part of juce::Component. The move
            // then converts it to the base pointer that Pair stores.
            auto button = std::make_unique<ActionButton> (text);
            button->setHue (6);
            return { "ActionButton vs TextButton", std::move (button), std::make_unique<juce::TextButton> (text) };
        }
        case 1:
            return { "FontButton vs TextButton",
                     std::make_unique<FontButton> (juce::String::charToString (IconGlyphs::refresh), getIconFontAwesome),
                     std::make_unique<juce::TextButton> (juce::String::charToString (IconGlyphs::refresh)) };
        case 2:
        {
            auto button = std::make_unique<LabeledOnOffButton> (text);
            // Both sides are switched on, so that the two are compared in the same state. No
            // notification is sent.
            button->setToggleState (true, juce::dontSendNotification);
            auto toggle = std::make_unique<juce::ToggleButton> (text);
            toggle->setToggleState (true, juce::dontSendNotification);
            return { "LabeledOnOffButton vs ToggleButton", std::move (button), std::move (toggle) };
        }
        case 3:
            return { "SmallLabel vs Label", std::make_unique<SmallLabel> (text), std::make_unique<juce::Label> ("", text) };
        default:
        {
            auto label = std::make_unique<TableSmallLabel>();
            label->setText (text, juce::dontSendNotification);
            // juce::Label has no such option, so whatever this adds to painting counts towards the
            // ratio.
            label->showFolderIcon = true;
            label->setHue (6);
            return { "TableSmallLabel with folder vs Label", std::move (label), std::make_unique<juce::Label> ("", text) };
        }
    }
}

void paintWidget (benchmark::State& state)
{
    environment();
    juce::LookAndFeel_V4 plain;
    auto pair = makePair ((int) state.range (0));
    state.SetLabel (pair.name);

    pair.ours->setSize (width, height);
    pair.theirs->setSize (width, height);
    // Only JUCE's widget gets the plain look-and-feel. It is declared before pair and therefore
    // outlives the widget.
    pair.theirs->setLookAndFeel (&plain);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // Passing false makes the paint honour the widget's own alpha level. All paints of both sides
    // go to the one image, each over the last.
    const auto paint = [&] (juce::Component& widget) {
        for (int i = 0; i < paintsPerIteration; ++i)
            widget.paintEntireComponent (g, false);
    };

    compare (
        state, [&] { paint (*pair.ours); }, [&] { paint (*pair.theirs); }, paintsPerIteration);
    pair.theirs->setLookAndFeel (nullptr);
}

// One frame of a table page: 50 rows of 4 name cells, every tenth a folder.
void tablePageFrame (benchmark::State& state)
{
    environment();
    constexpr int rows = 50, columns = 4, rowHeight = 20, columnWidth = 150;

    juce::Component page;
    page.setSize (columns * columnWidth, rows * rowHeight);
    // Owns the cells, as addAndMakeVisible with a reference leaves ownership here. Being declared
    // after page, it is destroyed first, and each cell then removes itself from its parent.
    std::vector<std::unique_ptr<TableSmallLabel>> cells;

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            auto cell = std::make_unique<TableSmallLabel>();
            cell->row = row;
            // Hues run from 0 to 16 and start again at row 17, so the last row, 49, gets 15.
            cell->setHue (row % 17);
            // Only the first cell of rows 0, 10, 20, 30 and 40 has the icon, five of the 200
            // cells.
            cell->showFolderIcon = column == 0 && row % 10 == 0;
            cell->setText ("Kick " + juce::String (row) + "." + juce::String (column), juce::dontSendNotification);
            // The arguments are top, left, bottom, right: a left inset of 12 in the first column
            // and 2 in the others.
            cell->setBorderSize (juce::BorderSize<int> (0, column == 0 ? 12 : 2, 0, 0));
            cell->setBounds (column * columnWidth, row * rowHeight, columnWidth, rowHeight);
            // Has to come before the move below, which leaves cell null. Invisible children would
            // be skipped when the page is painted.
            page.addAndMakeVisible (*cell);
            cells.push_back (std::move (cell));
        }
    }

    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);

    // Timed by the library's own clock, with no baseline beside it. The Graphics context is made
    // anew for each frame, while the image is reused and not cleared.
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
    }

    state.counters["cells"] = (double) cells.size();
}
} // namespace

BENCHMARK (paintWidget)->DenseRange (0, 4)->UseManualTime();
BENCHMARK (tablePageFrame)->Unit (benchmark::kMillisecond);
