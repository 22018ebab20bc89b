// Recursive listing through the listing cache and the simulated device on virtual MIDI ports: a
// data-store folder and a sample folder of 1,000 and 10,000 entries, with the time per entry.
#include <memory>

#include <benchmark/benchmark.h>

#include "device_api/rpc_device.h"
#include "device_link/virtual_midi_ports.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/message_pump.h"

namespace
{
using namespace norvane::midi_rpc;

// Every index gets the same device, so the index the cache asks for plays no part. This struct
// holds an owning reference, while callers get a weak_ptr that they must lock before use.
struct OneDevice : DeviceCollectionIfc
{
    std::shared_ptr<RpcDeviceIfc> device;
    std::weak_ptr<RpcDeviceIfc> getDevice (int) override { return device; }
    bool hasDevice (int) override { return device != nullptr; }
    void removeChild() override {}
};

struct Counting : ListingCacheIfc::Listener
{
    juce::String bigFolder;
    size_t entries = 0;
    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& l) override { note (path, l.size()); }
    void sampleListingChanged (const juce::String& path, const std::vector<FileListingEntry>& l) override { note (path, l.size()); }
    void note (const juce::String& path, size_t size)
    {
        // Only the exact folder under test counts; reports for other folders met in the recursion
        // are ignored. A repeated report replaces the size, it does not add to it.
        if (path == bigFolder)
            entries = size;
    }
};

void runListing (benchmark::State& state, int fsType)
{
    const int entries = (int) state.range (0);

    auto backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend scoped (backend);
    ferrin::testing::DeviceSimulator sim;
    if (fsType == 2)
        for (int i = 0; i < entries; ++i)
            sim.setSlot ("/projects", i, { "Slot " + std::to_string (i), {}, 0x06, false });
    else
        for (int i = 0; i < entries; ++i)
            sim.putSampleFile ("/Samples/s" + std::to_string (i) + ".wav", { 1 });

    OneDevice registry;
    registry.device = std::make_shared<RpcDevice> (sim.connectMidi (*backend));
    ferrin::testing::pumpUntil ([&] { return ! registry.device->getSoftwareVersion().versionSuffix.empty(); }, 10000);

    juce::ValueTree devices (IDs::DEVICES);
    ListingCache cache (registry, devices, { 20 });
    Counting counted;
    counted.bigFolder = fsType == 2 ? "/projects" : "/Samples";
    cache.addListener (&counted);
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::deviceIndex, 1, nullptr);
    // The node joins the tree first, so that setting connected reaches listeners on the tree as a
    // property change and not as part of a newly added child.
    devices.appendChild (node, nullptr);
    node.setProperty (IDs::connected, true, nullptr); // lists the data store once
    // The first listing has to be over before timing starts, or its requests would run into the
    // first timed pass.
    ferrin::testing::pumpUntil ([&] { return cache.getNumPendingRequests() == 0 && cache.hasListing (2, "/projects"); }, 60000);

    for (auto _ : state)
    {
        // Zeroed so that the previous pass's count cannot satisfy the wait below. Having no
        // pending requests would not prove by itself that a new listing came in.
        counted.entries = 0;
        cache.requestRecursiveRefresh (fsType);
        ferrin::testing::pumpUntil ([&] { return counted.entries > 0 && cache.getNumPendingRequests() == 0; }, 120000);
        if (counted.entries < (size_t) entries)
            state.SkipWithError (("listing incomplete: " + std::to_string (counted.entries) + " entries").c_str());
    }
    // Gives seconds per entry: entries times iterations, divided by the elapsed time, then
    // inverted. With 10,000 entries and 2 s per pass that is 5,000 per second, shown as 0.0002.
    state.counters["per_entry"] = benchmark::Counter ((double) entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The listener is declared after the cache and so is destroyed before it; without this call
    // the cache would outlive a listener it still has registered.
    cache.removeListener (&counted);
}

void BM_RecursiveDataStoreListing (benchmark::State& state) { runListing (state, 2); }
void BM_RecursiveSampleListing (benchmark::State& state) { runListing (state, 0); }
} // namespace

BENCHMARK (BM_RecursiveDataStoreListing)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RecursiveSampleListing)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
