// The device end's own thread: answers that are still due when the port goes or the link ends.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device_link/messages/all_messages.h"
#include "testing/device_simulator/simulator_link.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::SimulatorCore;
using ferrin::testing::SimulatorLink;

namespace
{
struct LateAnswerLink
{
    std::shared_ptr<SimulatorCore> core = std::make_shared<SimulatorCore> (SimulatorConfig {});
    std::atomic<int> sent { 0 };
    std::unique_ptr<SimulatorLink> link;

    LateAnswerLink()
    {
        // Far beyond the test: the answer is still waited for when the link drops it.
        core->withState ([] (SimulatorCore::State& s) { s.faults.add (0x01, Fault::lateAnswer (60000)); });
        SimulatorLink::Endpoint endpoint;
        endpoint.send = [this] (const SimulatorLink::Bytes&) { ++sent; };
        link = std::make_unique<SimulatorLink> (core, std::move (endpoint));
    }

    // Returns once the link's thread waits for the late answer's deadline: what follows then races
    // that wait on every run.
    bool postPingAndWaitUntilDue()
    {
        link->post (norvane::MidiRpcPingRequest().data);
        return ferrin::testing::waitUntil ([this] { return link->deadlineWaitsBegun() >= 1; });
    }
};
} // namespace

// Under AddressSanitizer the waiting thread used to read the deadline from the freed map entry.
TEST (SimulatorLink, DroppingOrStoppingWhileALateAnswerIsDueFreesNothingInUse)
{
    {
        LateAnswerLink unplugged;
        ASSERT_TRUE (unplugged.postPingAndWaitUntilDue());
        unplugged.link->dropPendingAnswers();
        // The thread carries on: a later request is still answered.
        unplugged.link->post (norvane::MidiRpcPingRequest().data);
        EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return unplugged.sent.load() == 1; }));
    }
    {
        LateAnswerLink tornDown;
        ASSERT_TRUE (tornDown.postPingAndWaitUntilDue());
        tornDown.link->stop();
        EXPECT_EQ (tornDown.sent.load(), 0);
    }
}
