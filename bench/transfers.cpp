// Whole-file transfers through the full stack: device object, request worker, SysEx packing,
// virtual MIDI ports and the simulated device. USB-MIDI at full speed carries about 1 MB/s, and the
// software should never be what limits a transfer.

#include <benchmark/benchmark.h>

#include "device_api/rpc_device.h"
#include "device_link/midi_port.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/message_pump.h"

using namespace norvane;
using namespace norvane::midi_rpc;

namespace
{
constexpr size_t fileSize = 8 * 1024 * 1024;
constexpr uint32_t chunkSize = 32768;
constexpr double linkBytesPerSecond = 1.0e6;

struct MidiStack
{
    // A link rate of 0 delivers at once; the paced runs give USB-MIDI's full-speed rate.
    explicit MidiStack (double pacedBytesPerSecond = 0.0)
    {
        ferrin::testing::SimulatorConfig config;
        config.linkBytesPerSecond = pacedBytesPerSecond;
        config.fileChunkSizeMax = chunkSize;
        config.queryAnswers["midi.rpc_file_chunk_size_max"] = ferrin::testing::SimulatorConfig::uintAnswer (chunkSize);
        sim = std::make_unique<ferrin::testing::DeviceSimulator> (config);
        device = std::make_shared<RpcDevice> (sim->connectMidi (*backend));
        ferrin::testing::waitUntil ([this] { return ! device->isHandshakeRunning(); }, 30000);
    }

    ferrin::testing::SimulatorMidiPort& port() { return sim->midiPort (*backend); }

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
        if (result.ok && ! stack.device->fsDeleteFile ("/bench.bin", ok).ok)
            state.SkipWithError ("the written file could not be deleted");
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

// The same on a link paced like USB-MIDI at full speed (1 MB/s each way), as the fraction of what
// a protocol with one call in flight allows. Each chunk is a request and its answer, one after the
// other: the request crosses the link towards the device, then the answer crosses it back, and
// the next request leaves only once the answer has arrived. So the ceiling is the payload moved
// while both directions' bytes cross the link one after the other, at the link's rate: every
// request and every answer with its SysEx framing, 7-in-8 packing and header, as the port counted
// them (the calls that open, close and check the file included). "req_bytes_per_chunk" and
// "ans_bytes_per_chunk" show the sizes per chunk of data; the goal is 98 % of the ceiling or more.
struct WireBytes
{
    uint64_t toDevice = 0, fromDevice = 0;
};

void reportPaced (benchmark::State& state, WireBytes wire, double seconds)
{
    const auto payload = static_cast<double> (state.iterations() * fileSize);
    const auto chunks = payload / static_cast<double> (chunkSize);
    const auto wireTotal = static_cast<double> (wire.toDevice + wire.fromDevice);
    const auto ceilingBytesPerSecond = linkBytesPerSecond * payload / wireTotal;
    state.SetBytesProcessed (static_cast<int64_t> (payload));
    state.counters["req_bytes_per_chunk"] = static_cast<double> (wire.toDevice) / chunks;
    state.counters["ans_bytes_per_chunk"] = static_cast<double> (wire.fromDevice) / chunks;
    state.counters["ceiling_MBps"] = ceilingBytesPerSecond / 1.0e6;
    state.counters["reached_MBps"] = payload / seconds / 1.0e6;
    state.counters["fraction_of_ceiling"] = payload / seconds / ceilingBytesPerSecond;
}

void BM_PacedUpload8MiB (benchmark::State& state)
{
    MidiStack stack (linkBytesPerSecond);
    const auto bytes = content();
    WireBytes wire;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto toDevice = stack.port().bytesFromComputer();
        const auto fromDevice = stack.port().bytesToComputer();
        const auto start = std::chrono::steady_clock::now();
        const auto result = stack.device->writeSampleFile ("/bench.bin", bytes, {});
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        wire.toDevice += stack.port().bytesFromComputer() - toDevice;
        wire.fromDevice += stack.port().bytesToComputer() - fromDevice;
        if (! result.ok)
            state.SkipWithError (result.error.toRawUTF8());
        state.PauseTiming();
        uint8_t ok = 0;
        if (result.ok && ! stack.device->fsDeleteFile ("/bench.bin", ok).ok)
            state.SkipWithError ("the written file could not be deleted");
        state.ResumeTiming();
    }
    reportPaced (state, wire, seconds);
}

void BM_PacedDownload8MiB (benchmark::State& state)
{
    MidiStack stack (linkBytesPerSecond);
    stack.sim->putSampleFile ("/bench.bin", content());
    WireBytes wire;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto toDevice = stack.port().bytesFromComputer();
        const auto fromDevice = stack.port().bytesToComputer();
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> bytes;
        const auto result = stack.device->readSampleFile ("/bench.bin", bytes, {});
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        wire.toDevice += stack.port().bytesFromComputer() - toDevice;
        wire.fromDevice += stack.port().bytesToComputer() - fromDevice;
        if (! result.ok || bytes.size() != fileSize)
            state.SkipWithError ("download failed");
    }
    reportPaced (state, wire, seconds);
}
} // namespace

BENCHMARK (BM_UploadSampleFile8MiB)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (BM_DownloadSampleFile8MiB)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (BM_PacedUpload8MiB)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
BENCHMARK (BM_PacedDownload8MiB)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
