// The explore page with a device chosen and "Samples" in both columns, each column's device table
// holding 100 or 100,000 entries: a relayout of the whole page, a painted frame, and a frame after
// scrolling both tables elsewhere. The goal is a cost set by the visible rows alone, the same for
// both sizes.
#include <benchmark/benchmark.h>

#include <memory>

#include "explorers/explorer_method_groups.h"
#include "explorers/machine_file_explorer_panel_component.h"
#include "pages/explore/explorer_page.h"
#include "side_by_side.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/posted_messages.h"

namespace
{
using ferrin::bench::environment;

constexpr int width = 1200, height = 800;

struct Page
{
    // Builds the page over empty trees, then adds a device and makes the choices a user would
    // make, in that order, and returns only after waiting for both tables to report their rows.
    explicit Page (int entries)
    {
        // A ValueTree copy refers to the same node, so this puts the members themselves under the
        // shared root.
        for (auto node : { devices, columns, audioPreview, currentPage })
            tree.appendChild (node, nullptr);
        page = std::make_unique<ExplorerPage> (devices, columns, audioPreview, currentPage, api, *cache);
        page->setSize (width, height);

        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::transportProtocol, "MIDI", nullptr);
        device.setProperty (IDs::midiInputIdentifier, "in", nullptr);
        device.setProperty (IDs::midiOutputIdentifier, "out", nullptr);
        // The index is derived from the node, so the transport and both port identifiers have to
        // be set before this call.
        const auto index = deviceUidFromTree (device);
        device.setProperty (IDs::deviceIndex, index, nullptr);
        for (const auto& method : ExplorerMethodGroups::sampleFileSystem())
            device.setProperty (juce::Identifier (method), true, nullptr);
        devices.appendChild (device, nullptr);
        // Set after the node has joined the list, so listeners on the list get an added child
        // first and a property change second.
        device.setProperty (IDs::connected, true, nullptr);
        // A combo box can only select an id it already holds, so the device's item has to appear
        // before the next line picks it by index.
        ferrin::testing::pumpUntil ([&] { return page->getDeviceSelector().getComboBox().getNumItems() == 2; });
        // The synchronous notification runs the selector's listeners before the call returns, so
        // the device choice is handled before a data source is chosen.
        page->getDeviceSelector().getComboBox().setSelectedId (index, juce::sendNotificationSync);
        page->getDataSourceSelector().setSelectedId (1, juce::sendNotificationSync);
        // Handling one message can post another; the repeated rounds let such follow-ups run
        // before the tables are given their listing.
        for (int round = 0; round < 4; ++round)
            ferrin::testing::runPostedMessages();

        std::vector<FileListingEntry> listing;
        listing.reserve (static_cast<size_t> (entries));
        for (int i = 0; i < entries; ++i)
            listing.push_back ({ "take " + juce::String (i).paddedLeft ('0', 6) + ".wav", "/", index, 96000u + (uint32_t) i, (uint32_t) i, false });
        for (int column : { 0, 1 })
            table (column).setListing (listing);
        // Rows are counted in both tables, so neither is still empty or part filled when timing
        // starts.
        ferrin::testing::pumpUntil ([&] { return table (0).getNumRows() == entries && table (1).getNumRows() == entries; });
        ferrin::testing::runPostedMessages();
    }

    MachineFileTableListComponent& table (int column)
    {
        // Casting to a reference throws std::bad_cast if the column's machine panel is of another
        // type, so a wrong setup stops the run.
        return dynamic_cast<MachineFileExplorerPanelComponent&> (page->getColumn (column).getPanels().getMachinePanel()).getTable();
    }

    juce::ValueTree tree { IDs::TREE }, devices { IDs::DEVICES }, columns { IDs::COLUMNS }, audioPreview { IDs::AUDIOPREVIEW },
        currentPage { IDs::CURRENTPAGE };
    ferrin::testing::RecordingFacade api;
    ferrin::testing::DeviceRegistryStandIn registry;
    // Needs registry and devices, which are declared above it and so exist first. The page follows
    // and is destroyed before the cache it was given.
    std::unique_ptr<ListingCache> cache = std::make_unique<ListingCache> (registry, devices);
    std::unique_ptr<ExplorerPage> page;
};

void relayout (benchmark::State& state)
{
    environment();
    Page p (static_cast<int> (state.range (0)));
    int step = 0;
    for (auto _ : state)
        p.page->setSize (width - (++step % 2) * 40, height);
    state.counters["entries"] = static_cast<double> (p.table (1).getNumRows());
}

void paintFrame (benchmark::State& state)
{
    environment();
    Page p (static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.page->paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (p.table (1).getNumRows());
}

void scrollAndPaint (benchmark::State& state)
{
    environment();
    const auto count = static_cast<int> (state.range (0));
    Page p (count);
    juce::Image image (juce::Image::ARGB, width, height, true);
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        // Different strides send the two tables to different places on most steps: with 100
        // entries, rows 37 and 53, then 74 and 6. Neither stride shares a factor with the entry
        // counts, so each table goes through count different targets before repeating.
        p.table (0).scrollToEnsureRowIsOnscreen ((step * 37) % count);
        p.table (1).scrollToEnsureRowIsOnscreen ((step * 53) % count);
        juce::Graphics g (image);
        p.page->paintEntireComponent (g, true);
    }
    state.counters["entries"] = static_cast<double> (p.table (1).getNumRows());
}
} // namespace

BENCHMARK (relayout)->Arg (100)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintFrame)->Arg (100)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (scrollAndPaint)->Arg (100)->Arg (100000)->Unit (benchmark::kMillisecond);
