// A screenshot of a 1000 x 600 page with text and shapes at its own width and at 4500 pixels: the
// painting at the target resolution and the PNG writing, as the user's key press pays for them.
#include <benchmark/benchmark.h>

#include "services/screenshot.h"

namespace
{
struct Page : juce::Component
{
    Page()
    {
        for (int i = 0; i < 12; ++i)
        {
            auto* label = labels.add (new juce::Label ({}, "Row " + juce::String (i) + ": Kick 01.wav  48000 Hz  stereo"));
            addAndMakeVisible (label);
            label->setBounds (20, 20 + 40 * i, 600, 30);
        }
        setSize (1000, 600);
    }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        g.setColour (juce::Colours::orange);
        g.fillEllipse (700.0f, 100.0f, 200.0f, 200.0f);
        g.drawLine (650.0f, 400.0f, 980.0f, 580.0f, 3.0f);
    }
    juce::OwnedArray<juce::Label> labels;
};

void screenshot (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Page page;
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    for (auto _ : state)
    {
        const auto file = saveScreenshot (page, "FERRIN SCREENSHOT", static_cast<float> (state.range (0)), folder.getFile());
        state.PauseTiming();
        state.counters["PNG bytes"] = static_cast<double> (file.getSize());
        file.deleteFile();
        state.ResumeTiming();
    }
    folder.getFile().deleteRecursively();
}
} // namespace

BENCHMARK (screenshot)->Arg (1000)->Arg (4500)->Unit (benchmark::kMillisecond);
