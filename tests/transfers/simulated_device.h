#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "device_api/rpc_device.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

namespace transfer_tests
{
using namespace norvane;
using namespace norvane::midi_rpc;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::SimulatorConfig;

// A device object talking to the simulator in process, its handshake done. The product's pacing
// unless a test lets calls go unanswered (ferrin::testing::unansweredCallGivesUp).
struct SimulatedDevice
{
    explicit SimulatedDevice (SimulatorConfig config = {}, RpcWorkerTiming timing = ferrin::testing::answeredCalls)
        : sim (std::move (config))
    {
        device = std::make_shared<RpcDevice> (sim.connectDirect (sim.givingUpOnlyOnLostCalls (timing)), deviceTimingFor (timing));
        EXPECT_TRUE (ferrin::testing::waitUntil ([this] { return ! device->isHandshakeRunning(); }));
        sim.clearRequestLog();
    }

    DeviceSimulator sim;
    std::shared_ptr<RpcDevice> device;

private:
    // The worker here gives up only a call the simulator lost, so the clean-up's own bound in wall
    // time is needed only as a backstop: at the product's five seconds, a loaded machine let it end
    // an answered close after a silenced read, and the test found the reader still open.
    static RpcDeviceTiming deviceTimingFor (const RpcWorkerTiming& timing)
    {
        RpcDeviceTiming deviceTiming;
        if (timing.maxSends == 1)
            deviceTiming.cleanupWaitMs = 120000;
        return deviceTiming;
    }
};

// The three places a transfer can write to and read from.
enum class Store
{
    sampleFiles,
    rawFiles,
    dataSlots
};

inline std::vector<uint8_t> patternBytes (size_t count, uint8_t seed = 3)
{
    std::vector<uint8_t> bytes (count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t> (i * 7 + seed + (i >> 8));
    return bytes;
}
} // namespace transfer_tests
