// The device object over the real request worker and USB-MIDI transport, talking to a scripted
// device at the far end of a virtual port pair.

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "device_api/rpc_device.h"
#include "device_link/midi_communicator.h"
#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "device_model.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/scripted_responder.h"
#include "testing/worker_timings.h"

using namespace device_api_tests;
using ferrin::testing::pumpUntil;
using ferrin::testing::ScriptedResponder;
using ferrin::testing::waitUntil;

namespace
{
// The ids the model reports unless a test narrows or widens them. They cover the handshake (0x01,
// 0x02, 0x09, 0x05) and the later calls to fsReadDir (0x10), fsDeleteFileAsync (0x20) and dataList
// (0x53). Dropping 0x10 would also stop the handshake's queries.
const std::vector<uint8_t> fullDevice { 0x01, 0x02, 0x03, 0x05, 0x09, 0x10, 0x11, 0x20, 0x53, 0x5A, 0x5D };

class MidiEndToEnd : public ::testing::Test
{
protected:
    // Every call answered: the product's pacing. A test with a silent call uses giveUp, which
    // ends that call after one send and leaves the answered ones a second to arrive.
    static constexpr RpcWorkerTiming answered = ferrin::testing::answeredCalls;
    static constexpr RpcWorkerTiming giveUp = ferrin::testing::unansweredCallGivesUp;

    // The transport is moved into the worker and the worker into the device, so a test holds only
    // the device. The handshake begins without a call to start(), and the caller may get the
    // device in the middle of it.
    std::shared_ptr<RpcDevice> makeDevice (RpcWorkerTiming timing = answered)
    {
        auto transport = std::make_unique<MidiCommunicator> (pair->getInputInfo(), pair->getOutputInfo());
        return std::make_shared<RpcDevice> (std::make_unique<RpcWorker> (std::move (transport), "Midi Worker Thread", timing));
    }

    // Uses EXPECT because gtest's fatal assertions cannot be used in a function that returns a
    // value. If the wait times out, the failure is recorded and the device is still returned, with
    // its handshake unfinished.
    std::shared_ptr<RpcDevice> makeDeviceAfterHandshake (RpcWorkerTiming timing = answered)
    {
        auto device = makeDevice (timing);
        EXPECT_TRUE (pumpUntil ([&] { return ! device->isHandshakeRunning(); }));
        return device;
    }

    // The script asks the model afresh for each request, so a test can change the model's answers
    // before it makes the device or halfway through, without installing a new script.
    void SetUp() override
    {
        model.setSupported (fullDevice);
        // The first argument is the value type: 1 is boolean and 3 is unsigned. The second is the
        // boolean value and the third the integer one, so these defaults mean stereo and chunks of
        // 65536.
        model.setStereoAnswer (queryAnswer (1, true));
        model.setChunkSizeAnswer (queryAnswer (3, false, 65536));
        responder.setScript ([this] (const MidiRpcMessage& request) -> ScriptedResponder::Replies {
            if (auto reply = model.answer (request))
                return { reply };
            // An empty list sends nothing back. The call then stays open until the worker gives
            // up, the device stops or the port goes away.
            return {};
        });
    }

    // Declaration order matters from here on: the port pair comes from the backend and the
    // responder refers to the pair. Destruction runs in reverse, so the responder, whose script
    // uses the model, goes before both pair and model, and the log capture goes last.
    ferrin::testing::ScopedLogCapture log;
    DeviceModel model;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<VirtualMidiPortPair> pair = backend->createPortPair ("Norvane Device");
    ScriptedResponder responder { *pair };
};
} // namespace

TEST_F (MidiEndToEnd, TheHandshakeKeepsWhatTheDeviceAnswered)
{
    // The list leaves out 0x01, yet the ping still goes out, because it has to be sent before any
    // list is known. Id 200 has its top bit set, which a plain MIDI data byte cannot carry, so it
    // also checks that such values survive the transport.
    model.setSupported ({ 0x02, 0x05, 0x09, 0x10, 200 });
    model.setStorage ({ 3, 1234, 5678 });
    auto device = makeDeviceAfterHandshake();

    EXPECT_EQ (device->getDeviceInfo(), (MidiRpcPingResponse::DeviceInfo { 7, { 0x02, 0x05, 0x09, 0x10, 200 }, "Model device" }));
    EXPECT_EQ (device->getSoftwareVersion(), (MidiRpcSoftwareVersionResponse::Data { "b42", "2.1.0" }));
    EXPECT_EQ (device->getStorageSpace(), (MidiRpcStorageSpaceResponse::Data { 3, 1234, 5678 }));
    EXPECT_TRUE (device->isStereoSupported());
    EXPECT_EQ (device->getFileChunkSizeMax(), 65536);
    EXPECT_TRUE (device->isCommandSupported (2));
    EXPECT_TRUE (device->isCommandSupported (200));
    // Ping, software version, the two queries (stereo and chunk size, both 0x09), then storage.
    EXPECT_EQ (model.receivedIds(), (std::vector<uint8_t> { 0x01, 0x02, 0x09, 0x09, 0x05 }));

    // The mask is rebuilt from each answer, not merged with the last one.
    model.setSupported ({ 0x02 });
    MidiRpcPingResponse::DeviceInfo info;
    // This ping is made by hand after the handshake and still updates the device's own mask,
    // besides filling the out parameter.
    ASSERT_TRUE (device->pingDevice (info).ok);
    EXPECT_TRUE (device->isCommandSupported (2));
    EXPECT_FALSE (device->isCommandSupported (200));
    EXPECT_FALSE (device->isStorageSpaceSupported());
    EXPECT_EQ (info.supportedCommands, (std::vector<uint8_t> { 0x02 }));
}

// The non-boolean cases carry true and 1 as their values, so a device that looked at the value
// without checking its type would wrongly report stereo.
TEST_F (MidiEndToEnd, StereoIsSupportedOnlyForATrueBooleanAnswer)
{
    struct Case
    {
        const char* what;
        std::optional<MidiRpcQueryResponse::Data> answer;
        bool stereo;
    };
    for (const auto& c : std::vector<Case> { { "boolean true", queryAnswer (1, true), true },
                                             { "boolean false", queryAnswer (1, false), false },
                                             { "unsigned 1", queryAnswer (3, true, 1), false },
                                             { "signed 1", queryAnswer (2, true, 1), false },
                                             { "text", queryAnswer (4, true, 1), false },
                                             { "no value", queryAnswer (0, true, 1), false },
                                             { "no answer", std::nullopt, false } })
    {
        SCOPED_TRACE (c.what);
        // The capture lasts for the whole test, so without this the count of the fallback message
        // would include earlier cases.
        log.sink().clear();
        model.setStereoAnswer (c.answer);
        // A silent query holds up the handshake until the worker gives up, so that case needs the
        // short timing.
        auto device = makeDeviceAfterHandshake (c.answer ? answered : giveUp);
        EXPECT_EQ (device->isStereoSupported(), c.stereo);
        // Only silence is logged here. An answer of the wrong type also means mono, but without
        // this message.
        EXPECT_EQ (log.count ("Device did not respond on stereo support query, assuming mono capabilities only."), c.answer ? 0 : 1);
        if (c.answer)
            EXPECT_EQ (device->getStereoSupportInfo().valueType, c.answer->valueType);
    }
}

// The usable range is 1 to 1048576 (1 MiB), both ends included; anything else leaves 32768. The
// value has to be checked at full width: 2^32 + 512 cut to 32 bits would be 512 and pass, and 2^31
// would turn negative as a signed 32-bit number.
TEST_F (MidiEndToEnd, OnlyAnUnsignedChunkSizeInTheUsableRangeReplacesTheLegacySize)
{
    struct Case
    {
        const char* what;
        std::optional<MidiRpcQueryResponse::Data> answer;
        int64_t chunkSize;
    };
    for (const auto& c : std::vector<Case> { { "unsigned 65536", queryAnswer (3, false, 65536), 65536 },
                                             { "unsigned 1", queryAnswer (3, false, 1), 1 },
                                             { "unsigned 1 MiB", queryAnswer (3, false, 1 << 20), 1 << 20 },
                                             { "unsigned 0", queryAnswer (3, false, 0), 32768 },
                                             { "unsigned 1 MiB + 1", queryAnswer (3, false, (1 << 20) + 1), 32768 },
                                             { "unsigned 2^31", queryAnswer (3, false, uint64_t { 1 } << 31), 32768 },
                                             { "unsigned 2^32 + 512", queryAnswer (3, false, (uint64_t { 1 } << 32) + 512), 32768 },
                                             { "boolean", queryAnswer (1, true, 65536), 32768 },
                                             { "signed", queryAnswer (2, false, 65536), 32768 },
                                             { "text", queryAnswer (4, false, 65536), 32768 },
                                             { "no answer", std::nullopt, 32768 } })
    {
        SCOPED_TRACE (c.what);
        log.sink().clear();
        model.setChunkSizeAnswer (c.answer);
        auto device = makeDeviceAfterHandshake (c.answer ? answered : giveUp);
        EXPECT_EQ (device->getFileChunkSizeMax(), c.chunkSize);
        // Unlike the stereo query, a rejected answer logs this message just as silence does.
        // Comparing with 32768 is enough to spot the fallback because no accepted case uses that
        // size.
        EXPECT_EQ (log.count ("Device did not respond to file chunk max size query, fallback to legacy size."), c.chunkSize == 32768 ? 1 : 0);
    }
}

TEST_F (MidiEndToEnd, QueriesNeedTheReadDirCommandAndStorageItsOwn)
{
    // 0x09 is listed but 0x10 is not, so neither query is sent. 0x05 is missing too, which skips
    // the storage step, and the handshake ends after two requests.
    model.setSupported ({ 0x02, 0x09 });
    auto device = makeDeviceAfterHandshake();
    EXPECT_EQ (model.receivedIds(), (std::vector<uint8_t> { 0x01, 0x02 }));
    EXPECT_FALSE (device->isStereoSupported());
    EXPECT_EQ (device->getFileChunkSizeMax(), 32768);
    EXPECT_EQ (device->getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
}

TEST_F (MidiEndToEnd, AnUnansweredStorageStepIsLoggedAndLeavesNoRecord)
{
    // The device still lists 0x05 as supported, so the request goes out and only its answer is
    // missing.
    model.setSilentFor ({ 0x05 });
    auto device = makeDeviceAfterHandshake (giveUp);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not acquire Storage Space!"));
    EXPECT_EQ (device->getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
    EXPECT_EQ (model.receivedCount (0x05), giveUp.maxSends) << "sent as often as the worker sends before it gives up";
}

TEST_F (MidiEndToEnd, StopDuringAWaitingStepEndsTheHandshakeAndDropsTheRecords)
{
    // The ping is answered, so the device has a record to lose by the time it stops, while the
    // software version call keeps the handshake waiting.
    model.setSilentFor ({ 0x02 });
    auto device = makeDevice (answered);
    // At least one, because the worker may have sent the request again before the condition is
    // checked.
    ASSERT_TRUE (pumpUntil ([&] { return model.receivedCount (0x02) >= 1; }));
    ASSERT_TRUE (device->isHandshakeRunning());

    device->stop();

    // Nothing is pumped between stop() and these checks, so stop() itself has to end the waiting
    // step and clear the records before it returns.
    EXPECT_FALSE (device->isHandshakeRunning());
    EXPECT_TRUE (device->isStopped());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not aquire Software Version!"));
    EXPECT_EQ (device->getDeviceInfo(), MidiRpcPingResponse::DeviceInfo {});
    EXPECT_EQ (device->getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
    EXPECT_EQ (device->getFileChunkSizeMax(), 32768);
    EXPECT_TRUE (device->isStorageSpaceSupported()) << "the mask outlives stop";

    // Started again, the device handshakes afresh.
    model.setSilentFor ({});
    ASSERT_TRUE (device->start());
    ASSERT_TRUE (pumpUntil ([&] { return ! device->isHandshakeRunning(); }));
    EXPECT_EQ (device->getSoftwareVersion().osVersion, "2.1.0");
}

TEST_F (MidiEndToEnd, ADeviceThatNeverAnswersEndsTheHandshakeAfterTwoErrors)
{
    // With no ping answer the device knows of no supported command. The software version step
    // therefore fails without a request on the wire, which is why two errors are logged but only
    // pings arrive.
    model.setSilent (true);
    auto device = makeDeviceAfterHandshake (giveUp);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not ping device!"));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not aquire Software Version!"));
    EXPECT_TRUE (log.contains (spdlog::level::warn, "Discarding RPC"));
    // The parentheses matter: they make maxSends copies of 0x01, where braces would make a list of
    // two elements.
    EXPECT_EQ (model.receivedIds(), (std::vector<uint8_t> (giveUp.maxSends, 0x01))) << "only the ping is allowed out";
    EXPECT_FALSE (device->isCommandSupported (0x02));
}

TEST_F (MidiEndToEnd, ADeviceThatFallsSilentFailsEachCallOnceTheWorkerGivesUp)
{
    // The handshake is answered first, so the later calls pass the support check and fail from
    // silence alone.
    auto device = makeDeviceAfterHandshake (giveUp);
    model.setSilent (true);
    log.sink().clear();

    RpcDeviceIfc::FsEntries entries;
    const auto result = device->fsReadDir ("/", entries);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Connection failed");
    // The text of what() differs between standard libraries, so the expected line is built from a
    // real broken promise error.
    EXPECT_TRUE (log.contains (spdlog::level::err,
                               std::string ("Unchecked async call exception: ") + std::future_error (std::future_errc::broken_promise).what()));

    bool called = false;
    auto future = device->fsDeleteFileAsync ("/a.wav", [&] { called = true; });
    // The blocking form turns the broken promise into a failed result, but the async form lets it
    // reach the caller through the future.
    EXPECT_THROW (future.get(), std::future_error);
    EXPECT_FALSE (called);
    // The last answers stay until stop.
    EXPECT_EQ (device->getSoftwareVersion().osVersion, "2.1.0");
}

TEST_F (MidiEndToEnd, ACallInFlightWhenThePortVanishesFails)
{
    // Not resent before the port vanishes: the count of requests below cannot run past 1.
    auto device = makeDeviceAfterHandshake (answered);
    model.setSilentFor ({ 0x53 });
    std::promise<RpcCallResult> outcome;
    // The blocking call runs on its own thread so that this one can go on pumping messages and
    // take the port away.
    std::thread caller ([&] {
        MidiRpcDataListResponse::Data listing;
        outcome.set_value (device->dataList ("/projects", listing));
    });
    ASSERT_TRUE (pumpUntil ([&] { return model.receivedCount (0x53) == 1; }));
    pair->setPresent (false);
    auto result = outcome.get_future();
    // Polls with a zero wait instead of blocking in get(), so messages are still handled while the
    // call fails.
    ASSERT_TRUE (pumpUntil ([&] { return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
    caller.join();
    EXPECT_EQ (result.get().error, "Connection failed");
}

TEST_F (MidiEndToEnd, EveryOperationGoesOutAndComesBackWithItsRefusal)
{
    // With every id listed, no row is held back by the support check.
    model.setSupported (everyCommandId());
    auto device = makeDeviceAfterHandshake();
    for (const auto& row : operationTable())
    {
        SCOPED_TRACE (row.name);
        for (const bool succeed : { true, false })
        {
            model.setSucceeds (succeed);
            // The count is taken per call, since the handshake has already sent some of these
            // commands and several rows share one id.
            const auto before = model.receivedCount (row.commandId);
            const auto outcome = row.blocking (*device);
            EXPECT_EQ (model.receivedCount (row.commandId), before + 1);
            // A refusal of a passThrough row still gives an ok result; the refusal shows only in
            // the status, where the row has one. A refused fsDeleteFile gives the fixed text, and
            // a refused dataMove gives the device's own message.
            const bool refusalFails = ! succeed && row.kind != Kind::passThrough;
            EXPECT_EQ (outcome.result.ok, ! refusalFails);
            if (refusalFails)
                EXPECT_EQ (outcome.result.error, row.kind == Kind::statusWithMessage ? refusalText : "Device failed with operation");
            if (outcome.status.has_value())
                EXPECT_EQ (*outcome.status, succeed ? 1 : 0);
        }
    }
    // Refusals are ordinary answers, so none of the rows may have taken the exception path.
    EXPECT_FALSE (log.sink().anyContaining ("exception"));
}

TEST_F (MidiEndToEnd, RawMidiGoesOutUnframedUntilTheTransportIsShutDown)
{
    auto device = makeDeviceAfterHandshake();
    const auto framesBefore = responder.receivedFrames().size();
    // JUCE adds the 0xF0 and 0xF7 around the three bytes, which gives the five expected below. The
    // temporary vector lives until the end of the statement, after the message has copied its
    // data.
    const auto sysex = juce::MidiMessage::createSysExMessage (std::vector<uint8_t> { 0x7D, 0x01, 0x02 }.data(), 3);
    ASSERT_TRUE (device->sendRawMidi (sysex));
    ASSERT_TRUE (pumpUntil ([&] { return responder.receivedFrames().size() == framesBefore + 1; }));
    EXPECT_EQ (responder.receivedFrames().back(), (std::vector<uint8_t> { 0xF0, 0x7D, 0x01, 0x02, 0xF7 }));

    device->stop();
    EXPECT_FALSE (device->sendRawMidi (sysex));
}
