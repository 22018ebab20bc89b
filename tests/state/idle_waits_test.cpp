// The listing thread and the information pollers wait on their own events while nothing moves: the
// listing thread without a time limit, a poller once per pass for its whole period. Wake-ups are
// counted through the threads' wait hooks, never timed; a stop still ends either wait at once.

#include <mutex>

#include "device_services_fixture.h"
#include "testing/log_capture.h"

using namespace ferrin::testing;

namespace
{
// What a thread's wait hooks saw.
struct WaitLog
{
    std::mutex lock;
    std::vector<int> limits;
    int wakes = 0;

    WaitHooks hooks()
    {
        return { [this] (int timeoutMs) {
                    const std::lock_guard<std::mutex> hold (lock);
                    limits.push_back (timeoutMs);
                },
                 [this] {
                     const std::lock_guard<std::mutex> hold (lock);
                     ++wakes;
                 } };
    }
    std::vector<int> waits()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return limits;
    }
    int wakeCount()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return wakes;
    }
    // Inside a wait now: one more wait began than ended.
    bool waiting()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return static_cast<int> (limits.size()) == wakes + 1;
    }
};

struct IdleServices
{
    IdleServices (juce::ValueTree devicesNode, WaitLog& pollerWaits, WaitLog& listingWaits)
        : devices (devicesNode), pingers (devices, registry, { 1000, pollerWaits.hooks() }),
          cache (registry, devices, { 20, listingWaits.hooks() })
    {
    }
    juce::ValueTree devices;
    RpcDeviceFactory factory { shortWorkerTiming(), { 1000 } };
    DeviceCollection registry { devices, &factory, 20 };
    DevicePingers pingers;
    ListingCache cache;
};

struct IdleWaits : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    WaitLog pollerWaits, listingWaits;
    IdleServices services { devices, pollerWaits, listingWaits };
    juce::ValueTree node = simulatorNode();

    void connect()
    {
        devices.appendChild (node, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
    }
};
} // namespace

TEST_F (IdleWaits, TheListingThreadSleepsUntilAskedAndStopsAtOnce)
{
    connect();
    // The whole data store listed, the thread asleep again.
    ASSERT_TRUE (pumpUntil ([&] { return services.cache.getNumPendingRequests() == 0 && listingWaits.waiting(); }));
    const auto wakesWhenIdle = listingWaits.wakeCount();

    services.cache.requestRefresh (0, "/");
    ASSERT_TRUE (pumpUntil ([&] { return services.cache.hasListing (0, "/") && listingWaits.waiting(); }));
    EXPECT_EQ (listingWaits.wakeCount(), wakesWhenIdle + 1) << "one request, one wake-up";
    for (const auto limit : listingWaits.waits())
        EXPECT_EQ (limit, -1);

    ScopedLogCapture log;
    stopThreadWithoutKill (services.cache, 2000);
    EXPECT_FALSE (services.cache.isThreadRunning());
    EXPECT_FALSE (log.sink().anyContaining ("still busy"));
}

TEST_F (IdleWaits, APollerWakesOncePerPassAndStopsAtOnce)
{
    connect();
    ASSERT_TRUE (pumpUntil ([&] { return pollerWaits.waits().size() >= 2 && pollerWaits.waiting(); }));
    const auto waits = pollerWaits.waits();
    EXPECT_EQ (pollerWaits.wakeCount(), static_cast<int> (waits.size()) - 1) << "no wake-up within a pause";
    for (const auto limit : waits)
        EXPECT_EQ (limit, 1000);

    // Stopping ends the pause: "connected" dropping waits for the poller on the message thread,
    // the node's removal through the thread's stop.
    ScopedLogCapture log;
    node.setProperty (IDs::connected, false, nullptr);
    EXPECT_FALSE (services.pingers.isPollerRunning (node[IDs::deviceIndex]));
    EXPECT_EQ (pollerWaits.wakeCount(), static_cast<int> (pollerWaits.waits().size()));

    node.setProperty (IDs::tryConnect, true, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected] && pollerWaits.waiting(); }));
    devices.removeChild (node, nullptr);
    EXPECT_FALSE (services.pingers.isPollerRunning (node[IDs::deviceIndex]));
    EXPECT_FALSE (log.sink().anyContaining ("still busy"));
}
