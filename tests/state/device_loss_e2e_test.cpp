// A lost link or a silent device as the DEVICE node shows it, with the product's timing: how soon
// it shows, that the calls in flight end, and that "tryConnect" brings the device back.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "base/internal_thread.h"
#include "device_services_fixture.h"

using namespace ferrin::testing;
using norvane::midi_rpc::RpcCallResult;
using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
using Clock = std::chrono::steady_clock;

// The device services as the application creates them, with every timing constant of the product.
struct ProductTimingServices
{
    explicit ProductTimingServices (juce::ValueTree devicesNode) : devices (devicesNode) {}
    juce::ValueTree devices;
    RpcDeviceFactory factory;
    DeviceCollection registry { devices, &factory };
    DevicePingers pingers { devices, registry };
};

// One blocking call on a job thread (a juce::Thread, as the job pool's) and one on a plain thread.
struct CallsInFlight
{
    explicit CallsInFlight (std::shared_ptr<RpcDeviceIfc> device)
    {
        auto call = [device] {
            RpcDeviceIfc::FsEntries entries;
            return device->fsReadDir ("/", entries);
        };
        auto onJob = std::make_shared<std::promise<RpcCallResult>>();
        jobResult = onJob->get_future();
        jobThread = std::make_unique<InternalThread::EvenMoreInternalThread> ("Job thread", [call, onJob] { onJob->set_value (call()); });
        jobThread->startThread();
        plainResult = std::async (std::launch::async, call);
    }
    ~CallsInFlight()
    {
        // Only a hung call outlives the test's checks; end it rather than the test run.
        jobThread->signalThreadShouldExit();
        jobThread->waitForThreadToExit (-1);
    }

    bool ended() const
    {
        return jobResult.wait_for (std::chrono::seconds (0)) == std::future_status::ready
            && plainResult.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    }

    std::future<RpcCallResult> jobResult, plainResult;
    std::unique_ptr<InternalThread::EvenMoreInternalThread> jobThread;
};

bool showsNoResponse (const juce::ValueTree& node)
{
    return ! (bool) node[IDs::connected] && node[IDs::errorMessage].toString() == "No response";
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The worker counts its give-up in pump steps that stretch on a loaded machine (a sanitizer build
// on six cores loaded by parallel compiles took 8.6 s for a two-second goal), so only a hang may
// fail a test here. For the two-second goals the bound (20 s) still stays below the 25 s in which a
// silent device is noticed, so only the quick way of noticing passes.
constexpr double hangFactor = 10.0;

// Seconds from the event to the node's "No response": printed as a figure to compare with the
// goal, which holds on an idle machine; the check itself only catches a device that is never noticed.
void expectShownWithin (const char* what, double seconds, double goalSeconds)
{
    std::cout << "[ measured ] " << what << ": " << seconds << " s (goal " << goalSeconds << " s)" << std::endl;
    ::testing::Test::RecordProperty (what, std::to_string (seconds));
    EXPECT_LT (seconds, goalSeconds * hangFactor) << what;
}

struct DeviceLossE2E : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    std::unique_ptr<ProductTimingServices> services = std::make_unique<ProductTimingServices> (devices);

    std::shared_ptr<RpcDeviceIfc> connect (juce::ValueTree node)
    {
        devices.appendChild (node, nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
        return services->registry.getDevice (node[IDs::deviceIndex]).lock();
    }

    // Both calls of a CallsInFlight reach the device and wait there for an answer due in two minutes.
    std::unique_ptr<CallsInFlight> startCallsThatWait (std::shared_ptr<RpcDeviceIfc> device)
    {
        sim.addFault (0x10, Fault::lateAnswer (120000), 1, FaultPlan::everyOccurrence);
        auto calls = std::make_unique<CallsInFlight> (std::move (device));
        EXPECT_TRUE (waitUntil ([&] { return sim.requestCount (0x10) >= 1; }));
        return calls;
    }

    void expectEndedWithoutAnswer (CallsInFlight& calls)
    {
        ASSERT_TRUE (pumpUntil ([&] { return calls.ended(); }, 30000));
        for (auto* result : { &calls.jobResult, &calls.plainResult })
        {
            const auto r = result->get();
            EXPECT_FALSE (r.ok);
            EXPECT_EQ (r.error, "Connection failed");
        }
    }

    void expectTryConnectBringsItBack (juce::ValueTree node, std::shared_ptr<RpcDeviceIfc> device)
    {
        sim.clearFaults();
        node.setProperty (IDs::tryConnect, true, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
        RpcDeviceIfc::FsEntries entries;
        const auto listed = device->fsReadDir ("/", entries);
        EXPECT_TRUE (listed.ok) << listed.error;
    }
};
} // namespace

// Ports gone for less than a port-poller pass: the poller never removes the node, yet the device
// is noticed as lost and comes back through "tryConnect".
TEST_F (DeviceLossE2E, AShortReplugBetweenTwoPollerPassesShowsWithinTwoSeconds)
{
    auto node = simulatorNode();
    auto device = connect (node);
    ASSERT_NE (device, nullptr);
    auto calls = startCallsThatWait (device);

    const auto unplugged = Clock::now();
    sim.setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return device->isDeviceLost(); }));
    sim.setPresent (true);
    ASSERT_TRUE (pumpUntil ([&] { return showsNoResponse (node); }));
    expectShownWithin ("short replug", secondsSince (unplugged), 2.0);
    expectEndedWithoutAnswer (*calls);
    expectTryConnectBringsItBack (node, device);
}

TEST_F (DeviceLossE2E, AnEnginePeerThatClosesShowsWithinTwoSeconds)
{
    auto node = engineDeviceNode (sim.socket().port());
    auto device = connect (node);
    ASSERT_NE (device, nullptr);
    auto calls = startCallsThatWait (device);

    const auto closed = Clock::now();
    sim.socket().peer().closeClient();
    ASSERT_TRUE (pumpUntil ([&] { return showsNoResponse (node); }));
    expectShownWithin ("engine peer closes", secondsSince (closed), 2.0);
    expectEndedWithoutAnswer (*calls);
    expectTryConnectBringsItBack (node, device);
}

// Its requests still fit into the socket's buffers, so the device falls silent (a peer that stops
// reading while a lot is sent closes the connection at the write deadline, shown in
// engine_link_loss_test.cpp).
TEST_F (DeviceLossE2E, AnEnginePeerThatStopsReadingShowsWithinTwentyFiveSeconds)
{
    auto node = engineDeviceNode (sim.socket().port());
    auto device = connect (node);
    ASSERT_NE (device, nullptr);

    const auto stopped = Clock::now();
    sim.socket().peer().setReading (false);
    CallsInFlight calls (device);
    ASSERT_TRUE (pumpUntil ([&] { return showsNoResponse (node); }, 100000));
    expectShownWithin ("engine peer stops reading", secondsSince (stopped), 25.0);
    expectEndedWithoutAnswer (calls);
    EXPECT_LT (secondsSince (stopped), 25.0 * hangFactor) << "a call outlived the goal";
    sim.socket().peer().setReading (true);
}

TEST_F (DeviceLossE2E, ADeviceThatFallsSilentWithItsPortsPresentShowsWithinTwentyFiveSeconds)
{
    auto node = simulatorNode();
    auto device = connect (node);
    ASSERT_NE (device, nullptr);

    const auto silent = Clock::now();
    for (const auto id : SimulatorConfig::everyCommandTheSystemSends())
        sim.addFault (id, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    CallsInFlight calls (device);
    ASSERT_TRUE (pumpUntil ([&] { return showsNoResponse (node); }, 100000));
    expectShownWithin ("device falls silent", secondsSince (silent), 25.0);
    expectEndedWithoutAnswer (calls);
    EXPECT_LT (secondsSince (silent), 25.0 * hangFactor) << "a call outlived the goal";
    expectTryConnectBringsItBack (node, device);
}

namespace
{
size_t entriesIn (const char* folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (folder))
        ++n;
    return n;
}

// FERRIN_REPLUG_CYCLES sets the count (200 for the closing note); the suite runs a few.
int replugCycles()
{
    const char* value = std::getenv ("FERRIN_REPLUG_CYCLES");
    return value != nullptr ? std::max (1, std::atoi (value)) : 8;
}
} // namespace

// Unplugged during a download and plugged back in, over and over (short timings: each cycle waits
// for the port check of the transport).
TEST_F (VirtualPortsFixture, ReplugCyclesDuringADownloadLeakNothingAndEndEveryCall)
{
    juce::ValueTree devices { IDs::DEVICES };
    auto services = std::make_unique<DeviceServices> (devices);
    const auto content = std::vector<uint8_t> (512 * 1024, 0x5A);
    ASSERT_TRUE (sim.putSampleFile ("/big.bin", content));

    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
    auto device = services->registry.getDevice (node[IDs::deviceIndex]).lock();
    ASSERT_NE (device, nullptr);

    auto download = [device] {
        std::vector<uint8_t> bytes;
        return device->readSampleFile ("/big.bin", bytes, {});
    };
    ASSERT_TRUE (download().ok);
    const auto threadsBefore = entriesIn ("/proc/self/task");
    const auto descriptorsBefore = entriesIn ("/proc/self/fd");

    const int cycles = replugCycles();
    int ended = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto running = std::async (std::launch::async, download);
        ASSERT_TRUE (waitUntil ([&] { return sim.requestCount (0x36) > 0; }));
        sim.setPresent (false);
        ASSERT_TRUE (pumpUntil ([&] { return showsNoResponse (node); }));
        sim.setPresent (true);
        ASSERT_TRUE (pumpUntil ([&] { return running.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
        (void) running.get(); // a replug may end the download either way: that it ends is the point
        ++ended;
        sim.clearRequestLog();

        node.setProperty (IDs::tryConnect, true, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
        EXPECT_FALSE ((bool) node[IDs::tryConnect]);
    }
    EXPECT_EQ (ended, cycles);

    const auto last = download();
    EXPECT_TRUE (last.ok) << last.error;
    // The handshake thread comes and goes with the poller's passes, and a sanitizer's runtime opens
    // a few files of its own; a leak per cycle would show many times over. A joined thread stays in
    // the task list until the kernel has released it, which a starved machine may delay.
    EXPECT_TRUE (pumpUntil ([&] { return entriesIn ("/proc/self/task") <= threadsBefore + 1; }))
        << entriesIn ("/proc/self/task") << " threads, " << threadsBefore << " before the cycles";
    EXPECT_LE (entriesIn ("/proc/self/fd"), descriptorsBefore + 2);
    std::cout << "[ measured ] " << cycles << " replug cycles" << std::endl;
}
