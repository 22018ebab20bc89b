// The data-slot table over 128 and 100,000 slots: handing it a listing (copy and content update),
// painting one frame, scrolling to another place and painting, and the free-slot search across a
// full bank. A frame should cost the same for both sizes: only the visible rows are painted.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "explorers/fs_data_list.h"
#include "side_by_side.h"
#include "state/identifiers.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"

namespace
{
using ferrin::bench::environment;

constexpr int width = 600, height = 700;

// Numbers slots from 1 and leaves every third one unoccupied unless allOccupied is set: of slots 1
// to 6, 3 and 6 are free.
std::vector<DataListingEntry> slots (int count, bool allOccupied)
{
    std::vector<DataListingEntry> entries;
    entries.reserve ((size_t) count);
    for (int slot = 1; slot <= count; ++slot)
        entries.push_back ({ "Slot " + juce::String (slot), slot, 1000 + slot, false, allOccupied || slot % 3 != 0, true, slot % 7 != 0 });
    return entries;
}

// Owns the table together with everything passed to its constructor. The listing goes in last,
// once the table has its size, so a benchmark starts with a filled table.
struct Table
{
    explicit Table (int count, bool allOccupied = false)
    {
        devices.appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
        table = std::make_unique<FsDataList> (api, devices, "/samples", FsDataList::sampleKind, cache, clipboard, 1, selection);
        table->setSize (width, height);
        setListing (slots (count, allOccupied));
    }

    void setListing (const std::vector<DataListingEntry>& listing)
    {
        table->dataListingChanged ("/samples", listing);
        // Runs a pending asynchronous update at once. Left to the message loop, its cost would
        // fall outside the timed call.
        table->handleUpdateNowIfNeeded();
    }

    juce::ValueTree devices { IDs::DEVICES };
    ferrin::testing::DeviceRegistryStandIn registry;
    // Declared after the registry and the device tree because its initializer uses both.
    ListingCache cache { registry, devices };
    ferrin::testing::RecordingFacade api;
    SlotClipboard clipboard;
    LastSelectedFile selection;
    // Declared last so that it is destroyed first, while the cache, clipboard and selection it was
    // given still exist.
    std::unique_ptr<FsDataList> table;
};

void setListing (benchmark::State& state)
{
    environment();
    const auto count = (int) state.range (0);
    Table t (count);
    // Built outside the loop so that only the hand-over is timed. It equals the listing the
    // constructor already delivered, so each pass updates a table that is already full.
    const auto listing = slots (count, false);
    for (auto _ : state)
        t.setListing (listing);
    state.counters["slots"] = count;
}

void paintFrame (benchmark::State& state)
{
    environment();
    Table t ((int) state.range (0));
    // One image serves all frames, which keeps its allocation out of the timing.
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        t.table->paintEntireComponent (g, true);
    }
    state.counters["slots"] = (double) state.range (0);
}

void scrollAndPaint (benchmark::State& state)
{
    environment();
    const auto count = (int) state.range (0);
    Table t (count);
    juce::Image image (juce::Image::ARGB, width, height, true);
    int step = 0;
    for (auto _ : state)
    {
        // The large stride makes successive frames land on distant rows: with 128 slots the first
        // targets are rows 111, 94 and 77.
        t.table->scrollToEnsureRowIsOnscreen ((++step * 7919) % count);
        juce::Graphics g (image);
        t.table->paintEntireComponent (g, true);
    }
    state.counters["slots"] = count;
}

// A full bank: the search runs to the end and gives up.
void findFreeSlotInFullBank (benchmark::State& state)
{
    environment();
    const auto count = (int) state.range (0);
    // Without allOccupied, slot 3 would be free and the search could stop there.
    Table t (count, true);
    for (auto _ : state)
    {
        int row = 0;
        // Keeps the compiler from discarding the otherwise unused result.
        benchmark::DoNotOptimize (t.table->findFreeSlot (row));
    }
    state.counters["slots"] = count;
}
} // namespace

BENCHMARK (setListing)->Arg (128)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintFrame)->Arg (128)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (scrollAndPaint)->Arg (128)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (findFreeSlotInFullBank)->Arg (128)->Arg (100000)->Unit (benchmark::kMicrosecond);
