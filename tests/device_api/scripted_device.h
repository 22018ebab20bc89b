#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_api/rpc_device.h"
#include "operation_table.h"
#include "testing/message_pump.h"
#include "testing/scripted_worker.h"

namespace device_api_tests
{
// A device object over a scripted worker whose handshake has ended; the requests it sent are
// forgotten, so a test sees only its own.
struct ScriptedDevice
{
    explicit ScriptedDevice (std::vector<uint8_t> supported = everyCommandId())
    {
        auto owned = std::make_unique<ferrin::testing::ScriptedWorker>();
        worker = owned.get();
        worker->start();
        worker->setSupportedCommands (std::move (supported));
        device = std::make_shared<RpcDevice> (std::move (owned));
        EXPECT_TRUE (ferrin::testing::waitUntil ([this] { return ! device->isHandshakeRunning(); }));
        worker->clearRequests();
    }

    // Rebuilds the device's mask from a ping answered with these ids.
    void supportOnly (std::vector<uint8_t> supported)
    {
        worker->setSupportedCommands (std::move (supported));
        MidiRpcPingResponse::DeviceInfo info;
        EXPECT_TRUE (device->pingDevice (info).ok);
        worker->clearRequests();
    }

    ferrin::testing::ScriptedWorker* worker = nullptr; // owned by the device
    std::shared_ptr<RpcDevice> device;
};

using Reaction = ferrin::testing::ScriptedWorker::Reaction;
using Action = ferrin::testing::ScriptedWorker::Action;

inline std::string brokenPromiseText()
{
    return std::future_error (std::future_errc::broken_promise).what();
}

inline std::vector<uint8_t> everyCommandIdExcept (uint8_t missing)
{
    auto all = everyCommandId();
    std::erase (all, missing);
    return all;
}
} // namespace device_api_tests
