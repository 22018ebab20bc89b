// Whole-file transfers through the full stack: device object, request worker, SysEx packing,
// virtual MIDI ports and the simulated device. USB-MIDI at full speed carries about 1 MB/s, and the
// software should never be what limits a transfer.

#include <benchmark/benchmark.h>

#include "device_api/rpc_device.h"
#include "device_link/midi_port.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/message_pump.h"

using namespace norvane;
using namespace norvane::midi_rpc;

namespace
{
constexpr size_t fileSize = 8 * 1024 * 1024;
constexpr double linkBytesPerSecond = 1.0e6;

struct MidiStack
{
    MidiStack()
    {
        ferrin::testing::SimulatorConfig config;
        config.fileChunkSizeMax = 32768;
        config.queryAnswers["midi.rpc_file_chunk_size_max"] = ferrin::testing::SimulatorConfig::uintAnswer (32768);
        sim = std::make_unique<ferrin::testing::DeviceSimulator> (config);
        device = std::make_shared<RpcDevice> (sim->connectMidi (*backend));
        ferrin::testing::waitUntil ([this] { return ! device->isHandshakeRunning(); }, 10000);
    }

    ~MidiStack()
    {
        device.reset();
        sim.reset();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<ferrin::testing::DeviceSimulator> sim;
    std::shared_ptr<RpcDevice> device;
};

std::vector<uint8_t> content()
{
    std::vector<uint8_t> bytes (fileSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> (i * 131 + (i >> 12));
    return bytes;
}

void report (benchmark::State& state)
{
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * fileSize));
    state.counters["x_link_rate"] = benchmark::Counter (static_cast<double> (state.iterations() * fileSize) / linkBytesPerSecond,
                                                        benchmark::Counter::kIsRate);
}

void BM_UploadSampleFile8MiB (benchmark::State& state)
{
    MidiStack stack;
    const auto bytes = content();
    for (auto _ : state)
    {
        const auto result = stack.device->writeSampleFile ("/bench.bin", bytes, {});
        if (! result.ok)
            state.SkipWithError (result.error.toRawUTF8());
        state.PauseTiming();
        uint8_t ok = 0;
        stack.device->fsDeleteFile ("/bench.bin", ok);
        state.ResumeTiming();
    }
    report (state);
}

void BM_DownloadSampleFile8MiB (benchmark::State& state)
{
    MidiStack stack;
    stack.sim->putSampleFile ("/bench.bin", content());
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        const auto result = stack.device->readSampleFile ("/bench.bin", bytes, {});
        if (! result.ok || bytes.size() != fileSize)
            state.SkipWithError ("download failed");
    }
    report (state);
}
} // namespace

BENCHMARK (BM_UploadSampleFile8MiB)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (BM_DownloadSampleFile8MiB)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
