// Painting a HorizontalSlider beside a juce::Slider with its text box under LookAndFeel_V4, and
// delivering messages from four producer threads through SafeChangeBroadcaster beside a
// std::mutex-guarded std::deque drained by a juce::AsyncUpdater (side_by_side.h: "ratio" is ours
// over the baseline; "msgs_per_s_*" are messages per second).
#include "side_by_side.h"
#include "testing/message_pump.h"
#include "ui/safe_change_broadcaster.h"
#include "ui/widgets/horizontal_slider.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using ferrin::bench::comparePainting;
using ferrin::bench::environment;
using ferrin::bench::secondsFor;

void paintHorizontalSlider (benchmark::State& state)
{
    // Called before any component is built. The result is dropped, as only what the call sets up
    // matters here.
    environment();
    constexpr int width = 300, height = 30, paints = 20;

    HorizontalSlider ours ("Volume", juce::Justification::centredLeft);
    ours.setHue (6);
    ours.setValue (90, juce::dontSendNotification);
    ours.setSize (width, height);

    juce::LookAndFeel_V4 plain;
    juce::Slider theirs (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    theirs.setLookAndFeel (&plain);
    // The range must precede the value: a juce::Slider starts with the range 0 to 10 and would
    // clamp 90 to 10. With 0 to 127 the thumb sits at about 71 percent.
    theirs.setRange (0.0, 127.0, 1.0);
    theirs.setValue (90.0, juce::dontSendNotification);
    theirs.setSize (width, height);

    comparePainting (state, ours, theirs, paints);
    theirs.setLookAndFeel (nullptr);
}

constexpr int producers = 4, perProducer = 5000, total = producers * perProducer;

// The baseline: a locked deque of identifiers, drained on the message thread by an AsyncUpdater.
class LockedDequeBroadcaster : public juce::AsyncUpdater
{
public:
    // Called from several producer threads at once. The message is queued before the update is
    // triggered; the other way round, the handler could run, find nothing and leave the message
    // waiting for a later send.
    void send (const juce::Identifier& message)
    {
        {
            // The inner scope releases the mutex before triggerAsyncUpdate, so posting the update
            // never holds up other senders or the drain.
            const std::lock_guard<std::mutex> guard (mutex);
            pending.push_back (message);
        }
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        // AsyncUpdater merges triggers that arrive before the callback runs, so one call may stand
        // for many sends and has to empty the queue. The lock is taken anew for each message,
        // which lets producers in between.
        for (;;)
        {
            juce::Identifier message;
            {
                const std::lock_guard<std::mutex> guard (mutex);

                if (pending.empty())
                    return;

                message = pending.front();
                pending.pop_front();
            }
            // Written outside the lock, since these members belong to the message thread and the
            // producers touch only pending.
            current = message;
            ++delivered;
        }
    }

    juce::Identifier current;
    int delivered = 0;

private:
    std::mutex mutex;
    std::deque<juce::Identifier> pending;
};

class Counter : public SafeChangeBroadcaster::Listener
{
public:
    // Does the same work per message as the baseline's handler, one identifier copy and one
    // increment, so the comparison is about delivery.
    void safeChangeMessageReceived (SafeChangeBroadcaster& b) override
    {
        last = b.getCurrentMessage();
        ++delivered;
    }

    juce::Identifier last;
    int delivered = 0;
};

// Four threads post perProducer messages each; the message thread delivers until all arrived.
template <typename Send, typename Delivered>
void runProducers (const std::vector<juce::Identifier>& ids, Send&& send, Delivered&& delivered)
{
    std::vector<std::thread> threads;

    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&] {
            // Each thread cycles through the ids from the first. With four ids and 5000 messages,
            // each id is sent 1250 times per thread. An empty ids would divide by zero.
            for (int i = 0; i < perProducer; ++i)
                send (ids[(size_t) (i % (int) ids.size())]);
        });

    // Ends early if the limit is reached, so the caller has to check the count itself.
    ferrin::testing::pumpUntil ([&] { return delivered() >= total; }, 60000);

    // The threads hold references to ids and send, so they must finish before this function
    // returns.
    for (auto& t : threads)
        t.join();
}

void deliverFromFourThreads (benchmark::State& state)
{
    environment();
    // Built once outside the timed part, because making an Identifier from text looks it up in
    // JUCE's shared string pool.
    const std::vector<juce::Identifier> ids { "refresh", "listing", "selection", "progress" };

    double oursSeconds = 0.0, theirsSeconds = 0.0;

    for (auto _ : state)
    {
        // Fresh objects in every iteration start both counts at 0, which the check against total
        // depends on.
        SafeChangeBroadcaster broadcaster;
        Counter counter;
        broadcaster.addListener (&counter);
        const auto ours = secondsFor ([&] {
            runProducers (
                ids, [&] (const juce::Identifier& m) { broadcaster.sendChangeMessage (m); },
                [&] { return counter.delivered; });
        });

        LockedDequeBroadcaster baseline;
        const auto theirs = secondsFor ([&] {
            runProducers (
                ids, [&] (const juce::Identifier& m) { baseline.send (m); }, [&] { return baseline.delivered; });
        });

        if (counter.delivered != total || baseline.delivered != total)
            state.SkipWithError ("messages lost");

        oursSeconds += ours;
        theirsSeconds += theirs;
        state.SetIterationTime (ours);
    }

    const auto iterations = (double) state.iterations();
    // Total messages over summed time: 20 iterations of 20000 are 400000 messages, so 2 seconds in
    // all would give 200000 per second.
    state.counters["msgs_per_s_ours"] = total * iterations / oursSeconds;
    state.counters["msgs_per_s_deque"] = total * iterations / theirsSeconds;
    state.counters["ratio"] = oursSeconds / theirsSeconds;
}
} // namespace

BENCHMARK (paintHorizontalSlider)->UseManualTime();
BENCHMARK (deliverFromFourThreads)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
