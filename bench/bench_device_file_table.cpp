// The device explorer's file table at folder sizes of 100 and 100,000 entries: handing it a
// listing (time per row), one painted frame, and one frame after scrolling to another place. A
// frame should cost the same at both sizes: only the visible rows are painted.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "explorers/machine_file_explorer_panel_component.h"
#include "side_by_side.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/recording_facade.h"

namespace
{
using ferrin::bench::environment;

constexpr int width = 900, height = 600, device = 5;

// Names are zero-padded to six digits, so text order equals number order. Every tenth entry,
// starting with 0, has no .wav ending and true in its last field: 10 of 100 rows, such as take
// 000000, which is followed by take 000001.wav.
std::vector<FileListingEntry> listingOf (int count)
{
    std::vector<FileListingEntry> rows;
    rows.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        rows.push_back ({ "take " + juce::String (i).paddedLeft ('0', 6) + (i % 10 == 0 ? "" : ".wav"), "/bench", device,
                          (uint32_t) (1000 + i), (uint32_t) i, i % 10 == 0 });
    return rows;
}

struct Panel
{
    Panel()
    {
        // Node and column are filled in before the panel is built, so its constructor already sees
        // a device with this index and fsReadDir set.
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::deviceIndex, device, nullptr);
        node.setProperty (IDs::fsReadDir, true, nullptr);
        devices.appendChild (node, nullptr);
        column.setProperty (IDs::targetMachine, device, nullptr);
        panel = std::make_unique<MachineFileExplorerPanelComponent> (1, column, devices, api, cache, selection);
        panel->setSize (width, height);
        panel->setFileSystem (1);
    }

    MachineFileTableListComponent& table() { return panel->getTable(); }

    void show (const std::vector<FileListingEntry>& rows)
    {
        table().setListing (rows);
        // Runs the table's update here rather than on a later turn of the message loop, so its
        // cost falls inside the timed loop of setListing.
        table().handleAsyncUpdate();
        // Drops an update that is still queued, which would otherwise repeat the work once
        // messages are dispatched.
        table().cancelPendingUpdate();
    }

    ferrin::testing::DeviceRegistryStandIn registry;
    juce::ValueTree devices { IDs::DEVICES };
    ListingCache cache { registry, devices };
    juce::ValueTree column { IDs::COLUMN };
    ferrin::testing::RecordingFacade api;
    LastSelectedFile selection;
    // Declared last and so destroyed first, while the trees, api, cache and selection it was built
    // with still exist.
    std::unique_ptr<MachineFileExplorerPanelComponent> panel;
};

void setListing (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    Panel p;
    const auto rows = listingOf (count);
    for (auto _ : state)
        p.show (rows);
    state.SetItemsProcessed (state.iterations() * count);
    // Rate and invert together turn rows per second into seconds per row: 10 rounds of 100 rows in
    // 0.002 s are 500,000 rows per second, shown as 2 microseconds.
    state.counters["perRow"] = benchmark::Counter (static_cast<double> (state.iterations() * count),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void paintFrame (benchmark::State& state)
{
    environment();
    Panel p;
    p.show (listingOf (static_cast<int> (state.range (0))));
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.panel->paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (state.range (0));
}

void scrollAndPaint (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    Panel p;
    p.show (listingOf (count));
    juce::Image image (juce::Image::ARGB, width, height, true);
    int step = 0;
    for (auto _ : state)
    {
        // 7919 shares no factor with 100 or 100,000, so no row comes up twice within count steps.
        // With 100 entries the targets run 19, 38, 57.
        p.table().scrollToEnsureRowIsOnscreen ((++step * 7919) % count);
        juce::Graphics g (image);
        p.panel->paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (count);
}
} // namespace

BENCHMARK (setListing)->Arg (100)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintFrame)->Arg (100)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (scrollAndPaint)->Arg (100)->Arg (100000)->Unit (benchmark::kMillisecond);
