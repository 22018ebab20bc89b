#pragma once

#include <juce_events/juce_events.h>

#include <concurrentqueue.h>

// A change broadcaster that any thread may post to and that, unlike juce::ChangeBroadcaster,
// merges nothing: every posted message (an identifier) reaches the listeners once, on the
// message thread, in turn. Messages of one posting thread arrive in the order they were posted;
// no order holds between threads. Posting takes no lock and never waits for the listeners.
//
// Listeners are held as weak references: one deleted while registered is skipped and dropped at
// the next delivery, so a listener need not remove itself before it goes.
class SafeChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // On the message thread; broadcaster.getCurrentMessage() is the message being delivered.
        virtual void safeChangeMessageReceived (SafeChangeBroadcaster& broadcaster) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    SafeChangeBroadcaster();
    virtual ~SafeChangeBroadcaster();

    // Any thread. A message the queue has no room for is dropped; the delivery is triggered anyway.
    void sendChangeMessage (const juce::Identifier& message);

    // Message thread (or any thread, under the listener lock); a listener added twice is called twice.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Registered entries, removed and deleted listeners included until the next delivery drops them.
    int getNumListeners() const;

    // The message being delivered, read by listeners during their callback; null before the first.
    const juce::Identifier& getCurrentMessage() const noexcept { return currentMessage; }

private:
    class AsyncBroadcaster : public juce::AsyncUpdater
    {
    public:
        explicit AsyncBroadcaster (SafeChangeBroadcaster& o) : owner (o) {}
        void handleAsyncUpdate() override;

    private:
        SafeChangeBroadcaster& owner;
    };

    void callListeners (const juce::Identifier& message);

    AsyncBroadcaster asyncBroadcaster { *this };
    juce::Identifier currentMessage;
    moodycamel::ConcurrentQueue<juce::Identifier> pendingMessages;
    juce::CriticalSection lock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeChangeBroadcaster)
};
