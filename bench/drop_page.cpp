// The drop page: expanding a dropped folder of 1,000 and 100,000 files and routing every file
// (audio files into sample slots, other files to the device folder). Time per file should stay
// flat as the count grows. "longest_stall_ms" is the longest the message thread went without
// running a 10 ms timer from the drop until every file was sent: the folder is walked on another
// thread and the files are sent in slices, so it should stay near a slice (goal: under 50 ms).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "pages/drop/drop_page.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/recording_facade.h"

namespace
{
struct Folder
{
    explicit Folder (int files)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-drop", {}, false);
        for (int i = 0; i < files; ++i)
            root.getChildFile ("Kit" + juce::String (i / 500)).getChildFile ("f" + juce::String (i) + (i % 2 ? ".wav" : ".txt")).create();
    }
    ~Folder() { root.deleteRecursively(); }
    juce::File root;
};

// 128 sample slots, 64 of them free.
struct SampleSlots : ListingCacheIfc
{
    SampleSlots()
    {
        for (int slot = 1; slot <= 128; ++slot)
            samples.push_back ({ juce::String (slot), slot, 0, false, slot % 2 == 0, true, true });
    }
    std::vector<FileListingEntry> getSampleListing (const juce::String&) override { return {}; }
    std::vector<FileListingEntry> getRawListing (const juce::String&) override { return {}; }
    std::vector<DataListingEntry> getDataListing (const juce::String& path) override { return path == "/samples" ? samples : std::vector<DataListingEntry> {}; }
    bool hasListing (int fsType, const juce::String& path) override { return withSlots && fsType == 2 && path == "/samples"; }
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
    size_t getNumPendingRequests() override { return 0; }
    void requestRefresh (int, const juce::String&) override {}
    std::vector<DataListingEntry> samples;
    bool withSlots = true;
};

void dropFolder (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto files = static_cast<int> (state.range (0));
    const Folder folder (files);
    SampleSlots listings;
    listings.withSlots = state.range (1) != 0;
    ferrin::testing::RecordingFacade facade;
    juce::ValueTree devices (IDs::DEVICES), legacy (IDs::LEGACYSYX), mainView (IDs::MAINVIEW);
    juce::ValueTree device ("DEVICE");
    device.setProperty (IDs::deviceIndex, 3, nullptr);
    device.setProperty (IDs::productType, 14, nullptr);
    device.setProperty ("fsWriteFile", true, nullptr);
    devices.appendChild (device, nullptr);
    DropPage page (devices, legacy, facade, mainView, listings);
    device.setProperty (IDs::connected, true, nullptr);

    double longestStallMs = 0.0;
    for (auto _ : state)
    {
        facade.calls.clear();
        // Every drop finds the same free slots: the page forgets the slots it took at a reconnection.
        device.setProperty (IDs::connected, false, nullptr);
        device.setProperty (IDs::connected, true, nullptr);
        ferrin::testing::MessageThreadStallMeter stalls;
        page.filesDropped ({ folder.root.getFullPathName() }, 0, 0);
        if (! ferrin::testing::pumpUntil ([&] { return ! page.isHandlingDrop(); }, 600000))
            state.SkipWithError ("the drop was not handled");
        longestStallMs = std::max (longestStallMs, stalls.longestStallMs());
    }
    state.SetItemsProcessed (state.iterations() * files);
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK (dropFolder)->Args ({ 1000, 1 })->Args ({ 100000, 1 })->Args ({ 1000, 0 })->Args ({ 100000, 0 })->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
