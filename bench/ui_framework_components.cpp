// JUCE's components painted into an image under LookAndFeelNorvane beside the same components
// under LookAndFeel_V4, in the same run ("ratio" is ours divided by V4's).
#include "side_by_side.h"

#include <functional>

namespace
{
using ferrin::bench::compare;
using ferrin::bench::environment;

// Paints one instance under each look-and-feel.
void paintSideBySide (benchmark::State& state, std::function<std::unique_ptr<juce::Component>()> make)
{
    auto& norvane = environment().lookAndFeel.get();
    // Declared ahead of both components, so it is destroyed after them. A component does not own
    // its look-and-feel, so the object has to outlive every use of it.
    juce::LookAndFeel_V4 v4;

    auto ours = make();
    auto theirs = make();
    ours->setLookAndFeel (&norvane);
    theirs->setLookAndFeel (&v4);

    // The size comes from ours alone. It fits theirs too, because both are built by the same make,
    // which must give the component a non-zero size. The image is cleared only here, so later
    // paints of either side draw over earlier ones.
    juce::Image image (juce::Image::ARGB, ours->getWidth(), ours->getHeight(), true);
    juce::Graphics g (image);
    constexpr int paintsPerIteration = 10;

    // Paints the component and its visible children synchronously, with no window or message loop
    // involved. Passing true ignores the component's own alpha level.
    const auto paint = [&] (juce::Component& component) {
        for (int i = 0; i < paintsPerIteration; ++i)
            component.paintEntireComponent (g, true);
    };

    // The constant that bounds the loop in paint is also handed to compare, so the count it is
    // told always matches the work done per call.
    compare (
        state, [&] { paint (*ours); }, [&] { paint (*theirs); }, paintsPerIteration);
    theirs->setLookAndFeel (nullptr);
}

// Calls a drawing routine of each look-and-feel directly, for what only shows in its own window.
void drawSideBySide (benchmark::State& state, juce::Rectangle<int> size, std::function<void (juce::LookAndFeel&, juce::Graphics&)> draw)
{
    auto& norvane = environment().lookAndFeel.get();
    juce::LookAndFeel_V4 v4;
    // Only the width and height of size are used. The draw callbacks work in coordinates that
    // start at 0, 0.
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    constexpr int drawsPerIteration = 10;

    const auto run = [&] (juce::LookAndFeel& lookAndFeel) {
        for (int i = 0; i < drawsPerIteration; ++i)
            draw (lookAndFeel, g);
    };

    compare (
        state, [&] { run (norvane); }, [&] { run (v4); }, drawsPerIteration);
}

void textButton (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto button = std::make_unique<juce::TextButton> ("Send to device");
        button->setSize (140, 30);
        return button;
    });
}

void toggleButton (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto toggle = std::make_unique<juce::ToggleButton> ("Overwrite existing files");
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->setSize (200, 24);
        return toggle;
    });
}

void textEditor (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setText ("Kick 01 - long decay");
        editor->setSize (200, 24);
        return editor;
    });
}

void scrollBar (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto bar = std::make_unique<juce::ScrollBar> (true);
        bar->setRangeLimits (0.0, 1000.0);
        // Shows 200 to 300 of 0 to 1000, so the thumb covers a tenth of the scale. The limits have
        // to be set first, since the current range is constrained to them.
        bar->setCurrentRange (200.0, 100.0);
        bar->setSize (12, 300);
        return bar;
    });
}

void comboBox (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto box = std::make_unique<juce::ComboBox>();
        box->addItem ("Sample slots", 1);
        // The item must exist before it can be selected. Item ids start at 1 because JUCE keeps 0
        // for "nothing selected".
        box->setSelectedId (1);
        box->setSize (180, 26);
        return box;
    });
}

void tableHeader (benchmark::State& state)
{
    paintSideBySide (state, [] {
        auto header = std::make_unique<juce::TableHeaderComponent>();

        // Column ids must not be 0, hence the start at 1. Eight columns of 90 fill the 720 pixels
        // set below exactly.
        for (int id = 1; id <= 8; ++id)
            header->addColumn ("Column " + juce::String (id), id, 90);

        // Comes after the columns are added, as it marks an existing column as the sorted one.
        header->setSortColumnId (2, true);
        header->setSize (720, 24);
        return header;
    });
}

void popupMenu (benchmark::State& state)
{
    drawSideBySide (state, { 0, 0, 220, 20 * 24 + 2 }, [] (juce::LookAndFeel& lookAndFeel, juce::Graphics& g) {
        lookAndFeel.drawPopupMenuBackground (g, 220, 20 * 24 + 2);

        // Rows start one pixel down: row 0 at y = 1, row 19 at 457, ending at 481 of 482. The
        // flags spread the cases over the rows: 3 is disabled, 5 highlighted, 1 ticked, 7 has a
        // submenu, and 0, 4, 8, 12 and 16 carry shortcut text.
        for (int i = 0; i < 20; ++i)
            lookAndFeel.drawPopupMenuItem (g, { 0, 1 + i * 24, 220, 24 }, false, i != 3, i == 5, i == 1, i == 7,
                                           "Menu item " + juce::String (i), i % 4 == 0 ? "Ctrl+" + juce::String (i) : juce::String(),
                                           nullptr, nullptr);
    });
}

void tooltip (benchmark::State& state)
{
    drawSideBySide (state, { 0, 0, 300, 30 }, [] (juce::LookAndFeel& lookAndFeel, juce::Graphics& g) {
        lookAndFeel.drawTooltip (g, "Copy the selected samples to the device", 300, 30);
    });
}
} // namespace

// With manual time the library uses the durations given to SetIterationTime rather than its own
// clock, so these benchmarks rely on compare to report them.
BENCHMARK (textButton)->UseManualTime();
BENCHMARK (toggleButton)->UseManualTime();
BENCHMARK (textEditor)->UseManualTime();
BENCHMARK (scrollBar)->UseManualTime();
BENCHMARK (comboBox)->UseManualTime();
BENCHMARK (popupMenu)->UseManualTime();
BENCHMARK (tableHeader)->UseManualTime();
BENCHMARK (tooltip)->UseManualTime();
