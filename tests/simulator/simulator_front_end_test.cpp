// The simulated device through the real request worker, over each of its front ends.

#include <algorithm>
#include <numeric>

#include "device_api/query_keys.h"
#include "device_link/virtual_midi_ports.h"
#include "simulator_test_support.h"
#include "testing/device_simulator/socket_front_end.h"
#include "testing/log_capture.h"

using namespace simulator_test;
using namespace norvane;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::SimulatorConfig;
using norvane::midi_rpc::RpcWorker;
using norvane::midi_rpc::RpcWorkerTiming;

namespace
{
enum class FrontEnd
{
    direct,
    midi,
    socket
};

std::string nameOf (FrontEnd f)
{
    switch (f)
    {
        case FrontEnd::direct: return "Direct";
        case FrontEnd::midi: return "Midi";
        case FrontEnd::socket: return "Socket";
    }
    return "?";
}

// googletest allows only letters, digits and underscores in these names; they end the full test
// name, as in /Midi.
std::string frontEndName (const ::testing::TestParamInfo<FrontEnd>& info)
{
    return nameOf (info.param);
}

// googletest finds this by argument-dependent lookup when it prints a parameter, which a compiler
// may not count as a use inside an unnamed namespace.
[[maybe_unused]] void PrintTo (FrontEnd f, std::ostream* out)
{
    *out << nameOf (f);
}

// Values the tests compare with the device's answers. It has to build the same configuration each
// time, because the UID check calls it again to learn what the running device should report.
SimulatorConfig identity()
{
    SimulatorConfig c;
    c.deviceId = 25;
    c.name = "Pebble";
    c.versionSuffix = "r2";
    c.osVersion = "3.1.4";
    c.storageCapacity = 1'000'000;
    c.queryAnswers[IDs::midi_rpc_file_chunk_size_max] = SimulatorConfig::uintAnswer (4096);
    return c;
}

class SimulatorThroughWorker : public ::testing::TestWithParam<FrontEnd>
{
protected:
    std::unique_ptr<RpcWorker> connect (RpcWorkerTiming timing = {})
    {
        switch (GetParam())
        {
            case FrontEnd::direct: return sim.connectDirect (timing);
            case FrontEnd::midi: return sim.connectMidi (*backend, timing);
            case FrontEnd::socket: return sim.connectSocket (timing);
        }
        return {};
    }

    // The order of these members matters: installed needs backend, and destruction runs in
    // reverse, so the simulator goes before installed and backend do.
    std::shared_ptr<midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<midi_rpc::VirtualMidiPortBackend>();
    midi_rpc::ScopedMidiPortBackend installed { backend };
    DeviceSimulator sim { identity() };
};
} // namespace

TEST_P (SimulatorThroughWorker, AnswersPingVersionQueriesAndStorage)
{
    sim.putSampleFile ("/s.wav", Bytes (1000, 7));
    auto worker = connect();
    // The worker may not be running yet when connect returns, so the first call waits for it.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return worker->isRunning(); }));

    const auto ping = call<MidiRpcPingResponse> (*worker, std::make_shared<MidiRpcPingRequest>());
    ASSERT_TRUE (ping);
    EXPECT_EQ (ping->deviceId, 25);
    EXPECT_EQ (ping->name, "Pebble");
    EXPECT_EQ (ping->supportedCommands, SimulatorConfig::everyCommandTheSystemSends());

    const auto version = call<MidiRpcSoftwareVersionResponse> (*worker, std::make_shared<MidiRpcSoftwareVersionRequest>());
    ASSERT_TRUE (version);
    EXPECT_EQ (version->versionSuffix, "r2");
    EXPECT_EQ (version->osVersion, "3.1.4");

    const auto stereo = call<MidiRpcQueryResponse> (*worker, std::make_shared<MidiRpcQueryRequest> (IDs::sample_file_interleaved_stereo_support));
    ASSERT_TRUE (stereo);
    // The tag tells which field holds the value: 1 goes with boolValue and 3 with uintValue. The
    // stereo answer comes from the simulator's defaults, the chunk size from identity.
    EXPECT_EQ (stereo->valueType, 1);
    EXPECT_TRUE (stereo->boolValue);
    const auto chunk = call<MidiRpcQueryResponse> (*worker, std::make_shared<MidiRpcQueryRequest> (IDs::midi_rpc_file_chunk_size_max));
    ASSERT_TRUE (chunk);
    EXPECT_EQ (chunk->valueType, 3);
    EXPECT_EQ (chunk->uintValue, 4096u);

    const auto storage = call<MidiRpcStorageSpaceResponse> (
        *worker, std::make_shared<MidiRpcStorageSpaceRequest> (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }));
    ASSERT_TRUE (storage);
    EXPECT_EQ (storage->totalBytes, 1'000'000u);
    // The 1000 bytes of /s.wav count against the capacity of 1,000,000.
    EXPECT_EQ (storage->freeBytes, 999'000u);

    std::vector<uint8_t> ids;
    for (const auto& r : sim.requests())
        ids.push_back (r.id);
    // One request per call in the order they were made, the two queries as 0x09 twice; a resend
    // would add an entry.
    EXPECT_EQ (ids, (std::vector<uint8_t> { 0x01, 0x02, 0x09, 0x09, 0x05 }));
    if (GetParam() == FrontEnd::socket)
        EXPECT_EQ (sim.socket().peer().problems(), std::vector<std::string> {});
}

// Chunks large enough to be packed in long SysEx frames and compressed on the socket.
TEST_P (SimulatorThroughWorker, AFileWrittenInChunksReadsBackTheSame)
{
    auto worker = connect();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return worker->isRunning(); }));
    Bytes content (20000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t> ((i * 7) ^ (i >> 5));
    const uint32_t size = static_cast<uint32_t> (content.size());
    constexpr uint32_t chunk = 8192;

    const auto opened = call<MidiRpcFsSampleOpenFileForWriteResponse> (*worker, std::make_shared<MidiRpcFsSampleOpenFileForWriteRequest> ("/f.bin", size));
    ASSERT_TRUE (opened && opened->ok);
    // 20000 bytes make writes of 8192, 8192 and 3616; min keeps the last one from reading past the
    // end of content.
    for (uint32_t offset = 0; offset < size; offset += chunk)
    {
        const auto n = std::min (chunk, size - offset);
        const auto written = call<MidiRpcFsSampleWriteFileV2Response> (
            *worker, std::make_shared<MidiRpcFsSampleWriteFileV2Request> (opened->handle, static_cast<int32_t> (offset), content.data() + offset, n));
        ASSERT_TRUE (written && written->ok) << offset;
    }
    // One handle stays open over all the writes. Closing it states the full size, and the file is
    // compared only after that.
    EXPECT_EQ (sim.openHandles().size(), 1u);
    const auto closed = call<MidiRpcFsSampleCloseFileWriterResponse> (*worker, std::make_shared<MidiRpcFsSampleCloseFileWriterRequest> (opened->handle, size));
    ASSERT_TRUE (closed && closed->ok);
    EXPECT_EQ (sim.sampleFile ("/f.bin"), content);

    const auto reader = call<MidiRpcFsSampleOpenFileForReadResponse> (*worker, std::make_shared<MidiRpcFsSampleOpenFileForReadRequest> ("/f.bin"));
    ASSERT_TRUE (reader && reader->status == 1);
    Bytes readBack;
    for (uint32_t offset = 0; offset < size; offset += chunk)
    {
        // Without the clipping the last read would ask for 4576 bytes more than the file has.
        const auto n = static_cast<int32_t> (std::min (chunk, size - offset));
        const auto part = call<MidiRpcFsSampleReadFileV2Response> (
            *worker, std::make_shared<MidiRpcFsSampleReadFileV2Request> (reader->handle, n, static_cast<int32_t> (offset)));
        ASSERT_TRUE (part && part->ok);
        // The CRC covers a single part, so it is checked before the parts are joined.
        EXPECT_EQ (part->crc, crc32Of (part->data));
        readBack.insert (readBack.end(), part->data.begin(), part->data.end());
    }
    EXPECT_EQ (readBack, content);
    ASSERT_TRUE (call<MidiRpcFsSampleCloseFileReaderResponse> (*worker, std::make_shared<MidiRpcFsSampleCloseFileReaderRequest> (reader->handle)));
    EXPECT_TRUE (sim.openHandles().empty());
}

// The port (or connection) goes away while a call waits: the worker's thread ends and the call is
// dropped uncalled; once the device is back, the worker starts again and is answered.
TEST_P (SimulatorThroughWorker, APortVanishingMidCallEndsTheWorker)
{
    ferrin::testing::ScopedLogCapture log;
    // Five seconds before a resend, so the port goes while the first send is still waiting.
    auto worker = connect ({ 1, 5000, 4 });
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return worker->isRunning(); }));
    // 0x03 is the id of the UID request sent below. The fault has to be in place first and is used
    // up by that call, so the second UID request is answered.
    sim.addFault (0x03, ferrin::testing::Fault::portVanishes());

    CallRecorder recorder;
    ASSERT_TRUE (worker->invoke (std::make_shared<MidiRpcDeviceUIDRequest>(), recorder.callback()));
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! worker->isRunning(); }));
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return recorder.destroyed(); }));
    EXPECT_EQ (recorder.calls(), 0);
    EXPECT_TRUE (log.contains (spdlog::level::info, "About to stop..."));

    // The device must be present again before the worker starts; the same worker object is reused.
    sim.setPresent (true);
    worker->start();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return worker->isRunning(); }));
    const auto uid = call<MidiRpcDeviceUIDResponse> (*worker, std::make_shared<MidiRpcDeviceUIDRequest>());
    ASSERT_TRUE (uid);
    EXPECT_EQ (uid->uid, identity().machineUid);
}

// The test thread reads and changes the device while the front end's thread serves calls.
TEST_P (SimulatorThroughWorker, StateMayBeTouchedWhileCallsAreServed)
{
    auto worker = connect();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return worker->isRunning(); }));
    // Forty calls queued at once keep the front end busy while the test thread works below.
    std::vector<CallRecorder> recorders (40);
    for (auto& r : recorders)
        ASSERT_TRUE (worker->invoke (std::make_shared<MidiRpcFsSampleReadDirRequest> ("/"), r.callback()));

    int round = 0;
    // The condition does the work: each poll changes and reads the device, then looks for the end.
    // Five names and seven sizes make a file change length between rounds: /f0 gets 0 bytes in
    // round 0 and 5 in round 5.
    const bool allAnswered = ferrin::testing::waitUntil ([&] {
        sim.putSampleFile ("/f" + std::to_string (round % 5), Bytes (static_cast<size_t> (round % 7), 1));
        // None of the queued calls is a ping, so these faults pile up without costing an answer.
        sim.addFault (0x01, ferrin::testing::Fault::noAnswer());
        (void) sim.requests();
        (void) sim.openHandles();
        (void) sim.bytesStored();
        ++round;
        // Exactly one callback each: a second would keep this false until the wait times out.
        return std::all_of (recorders.begin(), recorders.end(), [] (const CallRecorder& r) { return r.calls() == 1; });
    });
    EXPECT_TRUE (allAnswered);
    // Forty requests for forty calls, so none was sent twice.
    EXPECT_EQ (sim.requestCount (0x10), 40);
}

INSTANTIATE_TEST_SUITE_P (FrontEnds, SimulatorThroughWorker, ::testing::Values (FrontEnd::direct, FrontEnd::midi, FrontEnd::socket), frontEndName);
