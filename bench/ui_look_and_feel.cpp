// The look-and-feel's costs beside JUCE's own: a line of text in each embedded face against the
// same line in JUCE's default sans-serif system face, and findColour on LookAndFeelNorvane against
// a plain LookAndFeel_V4. Both sides run interleaved in the same iterations; the counter "ratio"
// is ours divided by JUCE's (the reported time is ours).
#include "side_by_side.h"
#include "ui/embedded_typefaces.h"
#include "ui/typeface_names.h"

namespace
{
using ferrin::bench::compare;
using ferrin::bench::environment;

void textLine (benchmark::State& state)
{
    environment();
    const char* names[] { TypefaceNames::text55, TypefaceNames::text56, TypefaceNames::text65,
                          TypefaceNames::text75, TypefaceNames::text45, TypefaceNames::text66 };
    const juce::String name = names[state.range (0)];
    state.SetLabel (name.toStdString());

    const juce::Font embedded (name, 14.0f, juce::Font::plain);
    const juce::Font system (juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f)));
    const auto systemAtHeight = system.withHeight (14.0f);
    const juce::String line ("Select a machine: 48 samples in /Samples/Drums, 12.5 MB free");
    juce::Image image (juce::Image::ARGB, 480, 24, true);
    juce::Graphics g (image);
    constexpr int linesPerIteration = 20;

    const auto draw = [&] (const juce::Font& font) {
        g.setFont (font);

        for (int i = 0; i < linesPerIteration; ++i)
            g.drawText (line, 0, 0, 480, 24, juce::Justification::centredLeft, false);
    };

    compare (
        state, [&] { draw (embedded); }, [&] { draw (systemAtHeight); }, linesPerIteration);
}

void findColour (benchmark::State& state)
{
    auto& norvane = environment().lookAndFeel.get();
    juce::LookAndFeel_V4 plain;

    // The framework ids both know, so that both answer from their tables.
    std::vector<int> ids;

    for (const auto& entry : LookAndFeelNorvane::makeColourTable (norvane.colourScheme))
        if (plain.isColourSpecified (entry.first))
            ids.push_back (entry.first);

    const auto lookUpAll = [&] (const juce::LookAndFeel& lookAndFeel) {
        juce::uint32 sum = 0;

        for (auto id : ids)
            sum += lookAndFeel.findColour (id).getARGB();

        benchmark::DoNotOptimize (sum);
    };

    state.counters["ids"] = (double) ids.size();
    compare (
        state, [&] { lookUpAll (norvane); }, [&] { lookUpAll (plain); }, (int) ids.size());
}
} // namespace

BENCHMARK (textLine)->DenseRange (0, 5)->UseManualTime();
BENCHMARK (findColour)->UseManualTime();
