// The trial build's memory over a session of uploads: its simulated device (the trial's own
// configuration and content) behind virtual MIDI ports, reached through the whole device stack,
// takes 20 uploads of 8 MiB into one sample file. What a device keeps is the file; the memory of
// the process should hold steady from the first upload on, however many follow.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "device_api/rpc_device.h"
#include "device_link/midi_port.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/message_pump.h"
#include "testing/trial/trial_device.h"

namespace
{
constexpr size_t uploadBytes = 8 * 1024 * 1024;
constexpr int uploads = 20;

// A "Vm..." line of /proc/self/status in MiB (the kernel gives kB); 0 when not found.
double statusMiB (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key + ":", 0) == 0)
            return std::stod (line.substr (key.size() + 1)) / 1024.0;
    return 0.0;
}

void BM_TrialDevice20Uploads8MiB (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend installed (backend);
    ferrin::testing::DeviceSimulator sim (ferrin::testing::TrialDevice::config (0.0));
    ferrin::testing::TrialDevice::addContent (sim);
    auto device = std::make_shared<norvane::midi_rpc::RpcDevice> (sim.connectMidi (*backend));
    ferrin::testing::waitUntil ([&] { return ! device->isHandshakeRunning(); }, 30000);

    std::vector<uint8_t> bytes (uploadBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> (i * 131 + (i >> 12));

    double afterFirst = 0.0, afterLast = 0.0;
    for (auto _ : state)
        for (int upload = 0; upload < uploads; ++upload)
        {
            if (const auto result = device->writeSampleFile ("/bench.bin", bytes, {}); ! result.ok)
                state.SkipWithError (result.error.toRawUTF8());
            (upload == 0 ? afterFirst : afterLast) = statusMiB ("VmRSS");
        }
    state.counters["rss_after_first_MiB"] = afterFirst;
    state.counters["rss_after_last_MiB"] = afterLast;
    state.counters["peak_rss_MiB"] = statusMiB ("VmHWM");
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * uploads * uploadBytes));

    device.reset();
}
} // namespace

BENCHMARK (BM_TrialDevice20Uploads8MiB)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
