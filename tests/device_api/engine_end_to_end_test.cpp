// The device object over the real request worker and the engine socket, talking to a scripted
// engine on 127.0.0.1.

#include <gtest/gtest.h>

#include "device_api/rpc_device.h"
#include "device_link/am_async_communicator.h"
#include "device_link/message_factory.h"
#include "device_link/rpc_worker.h"
#include "device_model.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

using namespace device_api_tests;
using ferrin::testing::Bytes;
using ferrin::testing::EnginePeer;
using ferrin::testing::waitUntil;

namespace
{
// Joins the device, its worker and the socket to a peer that answers from a DeviceModel: a test
// changes the model, and the next request is answered accordingly.
class EngineEndToEnd : public ::testing::Test
{
protected:
    // Must fill the model before a device is made, since the handshake already asks for these
    // answers.
    void SetUp() override
    {
        model.setSupported (everyCommandId());
        model.setStereoAnswer (queryAnswer (1, true));
        model.setChunkSizeAnswer (queryAnswer (3, false, 131072));
        model.setStorage ({ 0, 77, 88 });
        // The bytes are parsed to a generic message first and to a concrete request from that.
        // Returning nullopt, for bytes that make no request or a request the model leaves
        // unanswered, gives the peer nothing to send.
        peer.setResponder ([this] (const Bytes& bytes) -> std::optional<Bytes> {
            const auto request = norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (bytes));
            if (request == nullptr)
                return std::nullopt;
            if (const auto reply = model.answer (*request))
                return reply->data;
            return std::nullopt;
        });
    }

    // The product's pacing unless a test lets a call go unanswered.
    std::shared_ptr<RpcDevice> makeDeviceAfterHandshake (RpcWorkerTiming timing = ferrin::testing::answeredCalls)
    {
        auto transport = std::make_unique<AmAsyncCommunicator> ("127.0.0.1", peer.port());
        auto device = std::make_shared<RpcDevice> (std::make_unique<RpcWorker> (std::move (transport), "AM Worker Thread", timing));
        // The handshake goes on after the constructor returns; waiting here keeps its requests
        // apart from the calls a test makes.
        EXPECT_TRUE (waitUntil ([&] { return ! device->isHandshakeRunning(); }));
        return device;
    }

    ferrin::testing::ScopedLogCapture log;
    DeviceModel model;
    // Declared after model and so destroyed before it: the responder held here reaches model
    // through this.
    EnginePeer peer;
};
} // namespace

TEST_F (EngineEndToEnd, TheHandshakeAndEveryOperationWorkOverTheSocket)
{
    auto device = makeDeviceAfterHandshake();
    EXPECT_EQ (device->getSoftwareVersion().versionSuffix, "b42");
    // The 77 here and the 131072 below are the numbers SetUp gave the model, so they must have
    // crossed the socket.
    EXPECT_EQ (device->getStorageSpace().freeBytes, 77u);
    EXPECT_TRUE (device->isStereoSupported());
    EXPECT_EQ (device->getFileChunkSizeMax(), 131072);

    for (const auto& row : operationTable())
    {
        SCOPED_TRACE (row.name);
        for (const bool succeed : { true, false })
        {
            model.setSucceeds (succeed);
            const auto outcome = row.blocking (*device);
            // A refusal makes the result fail, except for passThrough operations: those stay ok,
            // and a status, where there is one, carries the 0.
            const bool refusalFails = ! succeed && row.kind != Kind::passThrough;
            EXPECT_EQ (outcome.result.ok, ! refusalFails);
            if (outcome.status.has_value())
                EXPECT_EQ (*outcome.status, succeed ? 1 : 0);
        }
    }
    EXPECT_EQ (peer.problems(), std::vector<std::string> {});
    EXPECT_FALSE (log.sink().anyContaining ("exception"));
}

TEST_F (EngineEndToEnd, RawMidiDoesNotTravelOverTheSocketAndASilentEngineFailsCalls)
{
    auto device = makeDeviceAfterHandshake (ferrin::testing::unansweredCallGivesUp);
    EXPECT_FALSE (device->sendRawMidi (juce::MidiMessage::noteOn (1, 60, 0.5f)));

    // Silence starts after the handshake, which needs its answers; with the timing chosen above
    // the call then ends in an error.
    model.setSilent (true);
    MidiRpcDataListResponse::Data listing;
    const auto result = device->dataList ("/projects", listing);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Connection failed");
}
