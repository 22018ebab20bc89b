/*
 * Checks that messages sent through the broadcaster reach its listeners later, on the message
 * loop, one by one and in posting order. Sending only queues a message, so each test has to pump
 * the loop before it looks at what arrived. A listener learns which message is being delivered by
 * asking the broadcaster during the callback, and the recording listener keeps these answers for
 * comparison. The other tests cover listeners that are deleted or leave during a callback, a
 * broadcaster destroyed with a message pending, and several threads sending at once.
 */
#include "testing/message_pump.h"
#include "testing/ui/posted_messages.h"
#include "ui/safe_change_broadcaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using ferrin::testing::pumpUntil;
using ferrin::testing::runPostedMessages;

class Recorder : public SafeChangeBroadcaster::Listener
{
public:
    // The callback carries no message, so the current one has to be read here, while it is being
    // delivered; read later, it could already be the next.
    void safeChangeMessageReceived (SafeChangeBroadcaster& broadcaster) override
    {
        received.push_back (broadcaster.getCurrentMessage());
    }

    std::vector<juce::Identifier> received;
};

TEST (SafeChangeBroadcaster, DeliversEveryMessageInPostingOrder)
{
    SafeChangeBroadcaster broadcaster;
    Recorder first, second;
    broadcaster.addListener (&first);
    broadcaster.addListener (&second);

    EXPECT_TRUE (broadcaster.getCurrentMessage().isNull());

    const juce::Identifier a ("a"), b ("b"), c ("c");
    broadcaster.sendChangeMessage (a);
    broadcaster.sendChangeMessage (b);
    broadcaster.sendChangeMessage (c);
    EXPECT_TRUE (first.received.empty()) << "delivery is asynchronous";

    // The wait is on the listener added last, so the check of the first one relies on it having
    // been called before for the same message.
    ASSERT_TRUE (pumpUntil ([&] { return second.received.size() == 3; }));
    EXPECT_EQ (first.received, (std::vector<juce::Identifier> { a, b, c })) << "nothing merged";
    EXPECT_EQ (second.received, first.received);
    // The last message delivered stays current after its callbacks are over.
    EXPECT_EQ (broadcaster.getCurrentMessage(), c);

    broadcaster.removeListener (&first);
    broadcaster.sendChangeMessage (a);
    // The second listener's fourth message proves that the delivery took place, so the first one's
    // unchanged count means it was left out, not that it is late.
    ASSERT_TRUE (pumpUntil ([&] { return second.received.size() == 4; }));
    EXPECT_EQ (first.received.size(), 3u);
}

TEST (SafeChangeBroadcaster, ADeletedListenerIsSkippedAndDropped)
{
    SafeChangeBroadcaster broadcaster;
    auto doomed = std::make_unique<Recorder>();
    Recorder survivor;
    broadcaster.addListener (doomed.get());
    broadcaster.addListener (&survivor);
    EXPECT_EQ (broadcaster.getNumListeners(), 2);

    // The listener goes without removeListener(), so the broadcaster has to notice by itself that
    // it is gone.
    doomed.reset();
    broadcaster.sendChangeMessage ("x");
    ASSERT_TRUE (pumpUntil ([&] { return survivor.received.size() == 1; }));
    // The count is read only after a delivery; whether the entry goes at once or during that
    // delivery is left open.
    EXPECT_EQ (broadcaster.getNumListeners(), 1);
}

TEST (SafeChangeBroadcaster, ListenersMayRemoveThemselvesDuringACallback)
{
    struct Leaving : SafeChangeBroadcaster::Listener
    {
        void safeChangeMessageReceived (SafeChangeBroadcaster& b) override
        {
            ++calls;
            // The listener list changes while the broadcaster is going through it.
            b.removeListener (this);
        }

        int calls = 0;
    };

    SafeChangeBroadcaster broadcaster;
    Leaving leaving;
    Recorder after;
    // The leaving listener comes first, so a loop upset by the removal would pass over the one
    // after it and the wait for two messages would fail.
    broadcaster.addListener (&leaving);
    broadcaster.addListener (&after);
    broadcaster.sendChangeMessage ("x");
    broadcaster.sendChangeMessage ("y");

    ASSERT_TRUE (pumpUntil ([&] { return after.received.size() == 2; }));
    // Both messages were queued before the first delivery, yet the removal during "x" already
    // holds for "y".
    EXPECT_EQ (leaving.calls, 1);
}

TEST (SafeChangeBroadcaster, ADestroyedBroadcasterDeliversNothing)
{
    Recorder recorder;
    {
        SafeChangeBroadcaster broadcaster;
        broadcaster.addListener (&recorder);
        // The scope ends before the loop has run, so this message is still pending when the
        // broadcaster is destroyed.
        broadcaster.sendChangeMessage ("x");
    }
    // Without running the loop the recorder would be empty in any case and the check would prove
    // nothing.
    ASSERT_TRUE (runPostedMessages());
    EXPECT_TRUE (recorder.received.empty());
}

TEST (SafeChangeBroadcaster, ManyProducersEachDeliveredOnceInTheirOrder)
{
    constexpr int producers = 4, perProducer = 400;

    // Identifiers are made up front: the test is about delivery, not the string pool.
    std::vector<std::vector<juce::Identifier>> messages (producers);
    // Leads from a message's name back to its producer and index, as "p2-17" to { 2, 17 }. It is
    // filled before the threads start and read after they are joined, so it needs no lock.
    std::map<juce::String, std::pair<int, int>> origin;

    for (int p = 0; p < producers; ++p)
        for (int i = 0; i < perProducer; ++i)
        {
            const auto name = "p" + juce::String (p) + "-" + juce::String (i);
            messages[(size_t) p].emplace_back (name);
            origin[name] = { p, i };
        }

    SafeChangeBroadcaster broadcaster;
    Recorder recorder;
    broadcaster.addListener (&recorder);

    std::vector<std::thread> threads;

    // Each thread only reads its own inner list, which is no longer changed from here on; the
    // broadcaster is all they share.
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&broadcaster, &list = messages[(size_t) p]] {
            for (const auto& m : list)
                broadcaster.sendChangeMessage (m);
        });

    // The loop delivers while the threads are still sending. The result is kept instead of
    // asserted here, because an ASSERT would return with joinable threads, and destroying those
    // terminates the program.
    const auto complete = pumpUntil ([&] { return recorder.received.size() >= (size_t) (producers * perProducer); });

    for (auto& t : threads)
        t.join();

    ASSERT_TRUE (complete);
    // The wait ends at 4 * 400 = 1600 messages; running what is left lets a message delivered
    // twice show up in the count below.
    ASSERT_TRUE (runPostedMessages());
    ASSERT_EQ (recorder.received.size(), (size_t) (producers * perProducer)) << "each message once";

    std::vector<int> next (producers, 0);

    // Producers may interleave freely, so only the order within each one is checked: if p1-2 came
    // straight after p1-0, its index 2 would meet an expected 1.
    for (const auto& m : recorder.received)
    {
        const auto [p, i] = origin.at (m.toString());
        ASSERT_EQ (i, next[(size_t) p]) << "producer " << p << " out of order";
        ++next[(size_t) p];
    }
}
} // namespace
