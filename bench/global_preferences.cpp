// Global preferences: getter and setter calls per second alone and while the companion program
// rewrites the file in a loop, beside a plain juce::PropertiesFile that sets one value and saves
// the same file (no lock, no reload) as the setter's baseline. Compare the "contended" figures
// with the plain ones for the ratios.
#include <benchmark/benchmark.h>

#include "services/global_preferences.h"
#include "testing/companion_process.h"

namespace
{
struct Folder
{
    juce::TemporaryFile temp;
    juce::File folder;
    Folder() { (folder = temp.getFile()).createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }

    GlobalPreferences::Options options() const
    {
        GlobalPreferences::Options o;
        o.folder = folder;
        o.commonFile = folder.getChildFile ("absent");
        return o;
    }
};

// The companion rewrites "LogLevel" for a bounded time, longer than any one benchmark run, and is
// stopped when the run is over.
struct Contention
{
    ferrin::testing::CompanionProcess companion;
    explicit Contention (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("Global.settings");
        const auto before = file.getLastModificationTime();
        companion.start (folder, { "rewrite", "60000", "LogLevel" });
        for (int i = 0; i < 10000 && file.getLastModificationTime() == before; ++i)
            juce::Thread::sleep (1);
    }
    ~Contention() { companion.stop(); }
};

// The preferences in a folder of their own, with or without the companion rewriting the file.
struct Subject
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Folder f;
    GlobalPreferences prefs { f.options() };
    std::unique_ptr<Contention> contention;

    explicit Subject (bool contended)
    {
        if (contended)
            contention = std::make_unique<Contention> (f.folder);
    }
};

void getter (benchmark::State& state, bool contended)
{
    Subject subject (contended);
    for (auto _ : state)
        benchmark::DoNotOptimize (subject.prefs.getTooltipsEnabled());
    state.SetItemsProcessed (state.iterations());
}

void setter (benchmark::State& state, bool contended)
{
    Subject subject (contended);
    int i = 0;
    for (auto _ : state)
        subject.prefs.setAmbrelBufferSize (++i % 1000);
    state.SetItemsProcessed (state.iterations());
}

void plainPropertiesFile (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Folder f;
    juce::PropertiesFile::Options o;
    o.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file (f.folder.getChildFile ("Global.settings"), o);
    int i = 0;
    for (auto _ : state)
    {
        file.setValue ("AmbrelBufferSize", ++i % 1000);
        file.save();
    }
    state.SetItemsProcessed (state.iterations());
}

BENCHMARK_CAPTURE (getter, alone, false)->MinTime (1.0)->UseRealTime();
BENCHMARK_CAPTURE (getter, contended, true)->MinTime (1.0)->UseRealTime();
BENCHMARK_CAPTURE (setter, alone, false)->MinTime (2.0)->UseRealTime();
BENCHMARK_CAPTURE (setter, contended, true)->MinTime (2.0)->UseRealTime();
BENCHMARK (plainPropertiesFile)->MinTime (2.0)->UseRealTime();
} // namespace
