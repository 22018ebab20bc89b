// The computer browser over folders of WAV files. Listing: from navigating to a folder of 1,000,
// 10,000 and 100,000 files until the table shows every row and has painted a frame ("per_file"
// should stay flat); beside it the framework's own listing (juce::DirectoryContentsList, which the
// browser used before) over 1,000 and 2,000 files, which grows with the square of the count.
// Painting, with the audio columns shown: one frame, one frame after scrolling to another place,
// and the audio cells of one visible row. The audio cells open a reader per cell and paint, so a
// frame should cost the same for every folder size: only the visible rows are painted.
// Select all: Ctrl+A over 1,000, 10,000 and 50,000 files with the explore page's sample preview
// listening to the shared selection. "longest_stall_ms" is the longest the message thread went
// without running a 10 ms timer from the key press until everything it caused has run (goal: under
// 50 ms at 50,000); "previewed" is 1 when the preview holds a file afterwards (it should not: many
// files are selected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "explorers/computer_file_browser_component.h"
#include "pages/audio_preview_component.h"
#include "side_by_side.h"
#include "state/identifiers.h"
#include "testing/audio_fixtures.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/recording_facade.h"

namespace
{
using ferrin::bench::environment;

constexpr int width = 900, height = 600;

// One folder per size, made once for the whole run and removed at exit.
const juce::File& folderOf (int count)
{
    struct Folders
    {
        ~Folders()
        {
            for (auto& [n, folder] : byCount)
                folder.deleteRecursively (false);
        }
        std::map<int, juce::File> byCount;
    };
    static Folders folders;
    auto& folder = folders.byCount[count];
    if (folder == juce::File())
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-table", "");
        folder.createDirectory();
        const auto bytes = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (2, 16, [] (int, int) { return 0.0f; }), 48000, 24);
        for (int i = 0; i < count; ++i)
            folder.getChildFile ("take " + juce::String (i).paddedLeft ('0', 6) + ".wav").replaceWithData (bytes.getData(), bytes.getSize());
    }
    return folder;
}

struct Browser
{
    explicit Browser (int count) : Browser (count, folderOf (count)) {}

    Browser (int count, const juce::File& folder)
    {
        explore.setProperty (IDs::dataSource, 1, nullptr);
        browser = std::make_unique<ComputerFileBrowserComponent> (ComputerFileBrowserComponent::columnFlags, folder, nullptr, nullptr,
                                                                  "1", 1, column, audioPreview, api, explore, selection);
        browser->setSize (width, height);
        ferrin::testing::pumpUntil (
            [&] { return ! browser->getListing().isStillLoading() && browser->getTable().getShownRowCount() == count; }, 600000);
    }

    juce::ValueTree column { IDs::COLUMN }, audioPreview { IDs::AUDIOPREVIEW }, explore { IDs::EXPLORE };
    ferrin::testing::RecordingFacade api;
    LastSelectedFile selection;
    std::unique_ptr<ComputerFileBrowserComponent> browser;
};

// From navigating to the folder until every row is listed, shown and painted once.
void listAndShow (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    const auto& folder = folderOf (count);
    const auto empty = folder.getSiblingFile (folder.getFileName() + "-empty");
    empty.createDirectory();
    Browser b (0, empty);
    auto& table = b.browser->getTable();
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        b.browser->setRoot (folder);
        if (! ferrin::testing::pumpUntil ([&] { return ! b.browser->getListing().isStillLoading() && table.getShownRowCount() == count; },
                                          600000))
            state.SkipWithError ("the folder was not listed");
        juce::Graphics g (image);
        table.paintEntireComponent (g, true);

        state.PauseTiming();
        b.browser->setRoot (empty);
        ferrin::testing::pumpUntil ([&] { return ! b.browser->getListing().isStillLoading() && table.getShownRowCount() == 0; }, 600000);
        state.ResumeTiming();
    }
    state.counters["per_file"] = benchmark::Counter (static_cast<double> (count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    empty.deleteRecursively();
}

// The framework's listing of the same folder, for comparison.
void frameworkListing (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    const auto& folder = folderOf (count);
    juce::TimeSliceThread thread ("framework listing");
    thread.startThread();
    for (auto _ : state)
    {
        juce::DirectoryContentsList list (nullptr, thread);
        list.setDirectory (folder, true, true);
        if (! ferrin::testing::pumpUntil ([&] { return ! list.isStillLoading() && list.getNumFiles() == count; }, 600000))
            state.SkipWithError ("the folder was not listed");
    }
    state.counters["per_file"] = benchmark::Counter (static_cast<double> (count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    thread.stopThread (10000);
}

void paintFrame (benchmark::State& state)
{
    environment();
    Browser b (static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        b.browser->getTable().paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (state.range (0));
}

void scrollAndPaint (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    Browser b (count);
    auto& table = b.browser->getTable();
    juce::Image image (juce::Image::ARGB, width, height, true);
    int step = 0;
    for (auto _ : state)
    {
        table.scrollToEnsureRowIsOnscreen ((++step * 37) % count);
        juce::Graphics g (image);
        table.paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (count);
}

void oneRowOfAudioCells (benchmark::State& state)
{
    environment();
    Browser b (100);
    auto& table = b.browser->getTable();
    juce::Image image (juce::Image::ARGB, 80, 21, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        for (auto id : { ComputerFileListComponent::channelsColumn, ComputerFileListComponent::bitDepthColumn,
                         ComputerFileListComponent::sampleRateColumn })
            table.paintCell (g, 5, id, 80, 21, false);
    }
}
void selectAll (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    juce::AudioDeviceManager devices;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::ValueTree currentPage { IDs::CURRENTPAGE };
    Browser b (count);
    AudioPreviewComponent preview (devices, formats, b.audioPreview, currentPage, b.selection);
    auto& table = b.browser->getTable();

    double longestStallMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        table.deselectAllRows();
        preview.unloadSample();
        ferrin::testing::pumpPostedMessages();
        state.ResumeTiming();

        ferrin::testing::MessageThreadStallMeter stalls;
        table.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        ferrin::testing::pumpPostedMessages();
        longestStallMs = std::max (longestStallMs, stalls.longestStallMs());
        if (table.getNumSelectedRows() != count)
            state.SkipWithError ("not every row was selected");
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["previewed"] = preview.isLoaded() ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (listAndShow)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (frameworkListing)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (paintFrame)->Arg (100)->Arg (2000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (scrollAndPaint)->Arg (100)->Arg (2000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (oneRowOfAudioCells)->Unit (benchmark::kMicrosecond);
BENCHMARK (selectAll)->Arg (1000)->Arg (10000)->Arg (50000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
