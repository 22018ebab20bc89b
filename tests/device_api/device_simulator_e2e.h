#pragma once

// The device object against the device simulator, over the virtual MIDI port pair and over the
// engine socket: the fixture both end-to-end files share.

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "device_api/query_keys.h"
#include "device_api/rpc_device.h"
#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

namespace simulator_e2e
{
using namespace norvane;
using namespace norvane::midi_rpc;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;
using Bytes = std::vector<uint8_t>;

enum class FrontEnd
{
    midi,
    socket
};

inline std::string frontEndName (const ::testing::TestParamInfo<FrontEnd>& info)
{
    return info.param == FrontEnd::midi ? "Midi" : "Socket";
}

[[maybe_unused]] inline void PrintTo (FrontEnd f, std::ostream* out)
{
    *out << (f == FrontEnd::midi ? "Midi" : "Socket");
}

inline SimulatorConfig pebble()
{
    SimulatorConfig c;
    c.deviceId = 25;
    c.name = "Pebble";
    c.versionSuffix = "r2";
    c.osVersion = "3.1.4";
    c.storageCapacity = 1'000'000;
    c.fileChunkSizeMax = 4096;
    c.queryAnswers[IDs::midi_rpc_file_chunk_size_max] = SimulatorConfig::uintAnswer (4096);
    return c;
}

// `n` bytes counting up from `first`.
inline Bytes bytesFrom (uint8_t first, size_t n)
{
    Bytes b (n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t> (first + i);
    return b;
}

class DeviceOnSimulator : public ::testing::TestWithParam<FrontEnd>
{
protected:
    // Every call answered: the product's pacing. A test with a silent call uses giveUp, which
    // ends that call after one send and leaves the answered ones a second to arrive.
    static constexpr RpcWorkerTiming answered = ferrin::testing::answeredCalls;
    static constexpr RpcWorkerTiming giveUp = ferrin::testing::unansweredCallGivesUp;
    static constexpr RpcDeviceTiming deviceTiming { 2000 };

    std::shared_ptr<RpcDevice> connect (DeviceSimulator& s, RpcWorkerTiming timing = answered)
    {
        auto worker = GetParam() == FrontEnd::midi ? s.connectMidi (*backend, timing) : s.connectSocket (timing);
        return std::make_shared<RpcDevice> (std::move (worker), deviceTiming);
    }

    std::shared_ptr<RpcDevice> connectAfterHandshake (DeviceSimulator& s, RpcWorkerTiming timing = answered)
    {
        auto device = connect (s, timing);
        EXPECT_TRUE (pumpUntil ([&] { return ! device->isHandshakeRunning(); }));
        return device;
    }

    std::shared_ptr<RpcDevice> connectAfterHandshake() { return connectAfterHandshake (sim); }

    ferrin::testing::ScopedLogCapture log;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    DeviceSimulator sim { pebble() };
};
} // namespace simulator_e2e
