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
    std::vector<juce::String> lastInputs;
    std::mutex copyLock;

    void midiDevicesChanged (DevicePoller& poller) override
    {
        std::vector<juce::String> names;
        {
            const std::lock_guard<std::mutex> guard (poller.midiInputsMutex);
            for (const auto& info : poller.midiInputs)
                names.push_back (info.name);
        }
        const std::lock_guard<std::mutex> guard (copyLock);
        lastInputs = names;
        ++calls;
    }
    std::vector<juce::String> inputs()
    {
        const std::lock_guard<std::mutex> guard (copyLock);
        return lastInputs;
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

    ASSERT_TRUE (waitUntil ([&] { return a.calls == 1 && b.calls == 1; }));
    EXPECT_EQ (a.inputs(), std::vector<juce::String> { "Alpha" });

    // A device adding an input and an output between passes is one notification.
    auto second = backend->createPortPair ("Beta");
    ASSERT_TRUE (waitUntil ([&] { return a.calls == 2 && b.calls == 2; }));
    EXPECT_EQ (a.inputs(), (std::vector<juce::String> { "Alpha", "Beta" }));

    // Passes without a change notify nobody: a listener added later hears only the next change,
    // and the others hear it once. (One pass calls the listeners one after another, in any order.)
    const auto before = a.calls.load();
    poller.addListener (&late);
    first->setPresent (false);
    ASSERT_TRUE (waitUntil ([&] { return late.calls == 1 && a.calls > before && b.calls > before; }));
    EXPECT_EQ (a.calls, before + 1);
    EXPECT_EQ (b.calls, before + 1);
    EXPECT_EQ (late.inputs(), std::vector<juce::String> { "Beta" });
}

TEST_F (DevicePollerTest, PortsSwappingPlacesCountAsAChange)
{
    auto x = backend->createPortPair ("X");
    auto y = backend->createPortPair ("Y");
    DevicePoller poller (5);
    CountingListener listener;
    poller.addListener (&listener);
    poller.startThread();
    ASSERT_TRUE (waitUntil ([&] { return listener.calls == 1; }));

    // Unplug and replug X: the backend now lists Y before X.
    x->setPresent (false);
    ASSERT_TRUE (waitUntil ([&] { return listener.calls == 2; }));
    x->setPresent (true);
    ASSERT_TRUE (waitUntil ([&] { return listener.calls == 3; }));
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
