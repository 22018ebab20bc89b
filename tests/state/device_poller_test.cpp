#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "device_link/virtual_midi_ports.h"
#include "state/device_poller.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::waitUntil;

namespace
{
struct CountingListener : DevicePoller::Listener
{
    std::atomic<int> calls { 0 };
    std::vector<juce::String> lastInputs, lastOutputs;
    std::mutex copyLock;

    void midiDevicesChanged (DevicePoller& poller) override
    {
        std::vector<juce::String> names, outputNames;
        {
            const std::lock_guard<std::mutex> guard (poller.midiInputsMutex);
            for (const auto& info : poller.midiInputs)
                names.push_back (info.name);
        }
        {
            const std::lock_guard<std::mutex> guard (poller.midiOutputsMutex);
            for (const auto& info : poller.midiOutputs)
                outputNames.push_back (info.name);
        }
        const std::lock_guard<std::mutex> guard (copyLock);
        lastInputs = names;
        lastOutputs = outputNames;
        ++calls;
    }
    std::vector<juce::String> inputs()
    {
        const std::lock_guard<std::mutex> guard (copyLock);
        return lastInputs;
    }
    // Whether the last notification showed both ports of every pair named.
    bool heard (const std::vector<juce::String>& pairs)
    {
        const std::lock_guard<std::mutex> guard (copyLock);
        return lastInputs == pairs && lastOutputs == pairs;
    }
};

struct DevicePollerTest : ::testing::Test
{
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend scoped { backend };
};
} // namespace

TEST_F (DevicePollerTest, NotifiesOncePerChangedPassAndNeverWhenNothingChanged)
{
    auto first = backend->createPortPair ("Alpha");
    // Declared before the poller, so that its thread has ended before they go.
    CountingListener a, b, late;
    DevicePoller poller (5);
    poller.addListener (&a);
    poller.addListener (&b);
    poller.startThread();

    ASSERT_TRUE (waitUntil ([&] { return a.heard ({ "Alpha" }) && b.heard ({ "Alpha" }); }));
    EXPECT_EQ (a.calls, 1);

    // A device adding an input and an output shows as one change (two, when a pass falls between
    // the two ports).
    auto second = backend->createPortPair ("Beta");
    ASSERT_TRUE (waitUntil ([&] { return a.heard ({ "Alpha", "Beta" }) && b.heard ({ "Alpha", "Beta" }); }));
    EXPECT_LE (a.calls, 3);

    // Passes without a change notify nobody: a listener added later hears only the next change,
    // and exactly as often as the listeners that were there before it.
    const auto before = a.calls.load();
    poller.addListener (&late);
    first->setPresent (false);
    ASSERT_TRUE (waitUntil ([&] { return late.heard ({ "Beta" }) && a.heard ({ "Beta" }) && b.heard ({ "Beta" }); }));
    EXPECT_LE (a.calls, before + 2);
    EXPECT_EQ (a.calls - before, late.calls.load());
}

TEST_F (DevicePollerTest, UnplugAndReplugEachReachTheListener)
{
    auto x = backend->createPortPair ("X");
    auto y = backend->createPortPair ("Y");
    CountingListener listener;
    DevicePoller poller (5);
    poller.addListener (&listener);
    poller.startThread();
    ASSERT_TRUE (waitUntil ([&] { return listener.calls == 1; }));

    // Unplug and replug X: each reaches the listener with both of its ports. (A pass that runs
    // while a pair changes may see its input change before its output, and so notify twice.)
    x->setPresent (false);
    ASSERT_TRUE (waitUntil ([&] { return listener.heard ({ "Y" }); }));
    x->setPresent (true);
    ASSERT_TRUE (waitUntil ([&] { return listener.heard ({ "X", "Y" }); }));
}

TEST_F (DevicePollerTest, ListenersMayRemoveThemselvesOrOthersDuringANotification)
{
    auto port = backend->createPortPair ("P");
    DevicePoller poller (5);

    struct Remover : DevicePoller::Listener
    {
        DevicePoller::Listener* victim = nullptr;
        std::atomic<int> calls { 0 };
        void midiDevicesChanged (DevicePoller& p) override
        {
            ++calls;
            p.removeListener (this);
            if (victim != nullptr)
                p.removeListener (victim);
        }
    };
    CountingListener removed, kept;
    Remover remover;
    remover.victim = &removed;
    poller.addListener (&remover);
    poller.addListener (&removed);
    poller.addListener (&kept);
    poller.startThread();

    ASSERT_TRUE (waitUntil ([&] { return kept.calls == 1; }));
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (removed.calls, 0);

    port->setPresent (false);
    ASSERT_TRUE (waitUntil ([&] { return kept.calls == 2; }));
    EXPECT_EQ (remover.calls, 1);
}

TEST_F (DevicePollerTest, RemovalWaitsForACallInProgress)
{
    auto port = backend->createPortPair ("P");
    DevicePoller poller (5);
    struct Slow : DevicePoller::Listener
    {
        std::atomic<bool> inside { false }, release { false }, finished { false };
        void midiDevicesChanged (DevicePoller&) override
        {
            inside = true;
            waitUntil ([&] { return release.load(); }, 10000);
            finished = true;
        }
    } slow;
    poller.addListener (&slow);
    poller.startThread();
    ASSERT_TRUE (waitUntil ([&] { return slow.inside.load(); }));

    std::thread remover ([&] { poller.removeListener (&slow); });
    slow.release = true;
    remover.join();
    EXPECT_TRUE (slow.finished.load()); // removal returned only after the call ended
}

// A listener that waits for the message thread (as a page's would, behind a lock the message thread
// holds) must not keep that thread from adding or removing another listener.
TEST_F (DevicePollerTest, NoLockOfThePollerIsHeldWhileAListenerRuns)
{
    auto port = backend->createPortPair ("P");
    DevicePoller poller (5);
    struct Waiting : DevicePoller::Listener
    {
        std::atomic<bool> inside { false }, release { false };
        void midiDevicesChanged (DevicePoller&) override
        {
            inside = true;
            waitUntil ([&] { return release.load(); }, 10000);
        }
    } waiting;
    CountingListener other, added;
    poller.addListener (&waiting);
    poller.addListener (&other);
    poller.startThread();
    ASSERT_TRUE (waitUntil ([&] { return waiting.inside.load(); }));

    auto changes = std::async (std::launch::async, [&] {
        poller.removeListener (&other);
        poller.addListener (&added);
    });
    const bool returnedWhileTheListenerRan = changes.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    waiting.release = true;
    changes.wait();
    EXPECT_TRUE (returnedWhileTheListenerRan);
    EXPECT_EQ (other.calls, 0) << "removed before its turn in the notification";

    port->setPresent (false);
    EXPECT_TRUE (waitUntil ([&] { return added.calls == 1; }));
    EXPECT_EQ (other.calls, 0);
    poller.removeListener (&waiting);
}

TEST_F (DevicePollerTest, DestroyingThePollerEndsItsWaitAtOnce)
{
    // An interval of a minute: unless the destructor's signal ends the wait, its 500 ms stop limit
    // runs out and the thread is killed by force, which fails the test.
    auto poller = std::make_unique<DevicePoller> (60000);
    poller->startThread();
    ASSERT_TRUE (waitUntil ([&] { return poller->isThreadRunning(); }));
    poller.reset();
}
