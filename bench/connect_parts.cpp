// The connect page's parts that run on the message thread while the user waits:
// - isOsSyxFile on a 7-byte file beside a sparse 1 GiB file: a drag hovering over a row checks the
//   file, so the time must not grow with the file (the goal is a ratio near 1);
// - the previous-connections store's refresh (availability of every pair, the sort, the rows and
//   the saved setting) with 10 and 1,000 remembered devices of two pairs each, half of them
//   available; "per_entry" is the time per remembered device.
#include "pages/connect/previous_connection_trees.h"
#include "pages/connect/previously_used.h"
#include "pages/sysex_file_checks.h"
#include "state/identifiers.h"

#include <benchmark/benchmark.h>

namespace
{
// JUCE and the look and feel come from the benchmarks' main (support/bench_environment.h).
struct Environment
{
    juce::File folder { juce::File::createTempFile ("bench-connect") };

    Environment() { folder.createDirectory(); }
    ~Environment() { folder.deleteRecursively(); }
};

Environment& environment()
{
    static Environment env;
    return env;
}

juce::File osFile (const juce::String& name, int64_t size)
{
    const uint8_t head[] { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00, 0x7f };
    auto file = environment().folder.getChildFile (name);
    file.replaceWithData (head, sizeof (head));
    if (size > static_cast<int64_t> (sizeof (head)))
    {
        juce::FileOutputStream out (file);
        out.setPosition (size - 1);
        out.writeByte (0);
    }
    return file;
}

void isOsSyxFileOf (benchmark::State& state, int64_t size)
{
    const auto path = osFile ("os-" + juce::String (size) + ".syx", size).getFullPathName();
    for (auto _ : state)
        benchmark::DoNotOptimize (isOsSyxFile (path));
}

void BM_IsOsSyxFile_7Bytes (benchmark::State& state) { isOsSyxFileOf (state, 7); }
void BM_IsOsSyxFile_Sparse1GiB (benchmark::State& state) { isOsSyxFileOf (state, int64_t (1) << 30); }
BENCHMARK (BM_IsOsSyxFile_7Bytes);
BENCHMARK (BM_IsOsSyxFile_Sparse1GiB);

void BM_PreviouslyUsedRefresh (benchmark::State& state)
{
    using namespace PreviousConnections;
    const auto count = static_cast<int> (state.range (0));
    environment();

    juce::ApplicationProperties settings;
    juce::PropertiesFile::Options options;
    options.applicationName = "bench-" + juce::String (count);
    options.filenameSuffix = "settings";
    options.folderName = environment().folder.getFullPathName();
    settings.setStorageParameters (options);

    DevicePoller poller;
    juce::ValueTree previous (PREVIOUS);
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree connection (CONNECTION);
        connection.setProperty (IDs::name, "Device " + juce::String (i), nullptr);
        connection.setProperty (IDs::guid, juce::String (1000 + i), nullptr);
        connection.setProperty (IDs::productType, "24", nullptr);
        for (int p = 0; p < 2; ++p)
        {
            const auto in = "in-" + juce::String (i) + "-" + juce::String (p);
            const auto out = "out-" + juce::String (i) + "-" + juce::String (p);
            connection.appendChild (makePair (in, out), nullptr);
            // Every other device is plugged in, through its second pair.
            if (i % 2 == 0 && p == 1)
            {
                poller.midiInputs.push_back ({ "Port " + in, in });
                poller.midiOutputs.push_back ({ "Port " + out, out });
            }
        }
        previous.appendChild (connection, nullptr);
    }
    settings.getUserSettings()->setValue (settingName, previous.toXmlString());

    juce::ValueTree devices (IDs::DEVICES);
    PreviouslyUsed store (devices, settings, poller);
    store.setSize (700, 400);
    bool flip = false;
    for (auto _ : state)
    {
        // A port change each time, so that the order and the saved text really change.
        state.PauseTiming();
        flip = ! flip;
        poller.midiInputs.front().identifier = flip ? "unplugged" : "in-0-1";
        state.ResumeTiming();
        store.refreshList();
    }
    state.counters["per_entry"] = benchmark::Counter (count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    settings.closeFiles();
}
BENCHMARK (BM_PreviouslyUsedRefresh)->Arg (10)->Arg (1000)->Unit (benchmark::kMicrosecond);
} // namespace
