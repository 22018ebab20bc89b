#include "ui/safe_change_broadcaster.h"

#include "base/thread_checks.h"

SafeChangeBroadcaster::SafeChangeBroadcaster() = default;

SafeChangeBroadcaster::~SafeChangeBroadcaster()
{
    asyncBroadcaster.cancelPendingUpdate();
}

void SafeChangeBroadcaster::sendChangeMessage (const juce::Identifier& message)
{
    // enqueue allocates only when the posting thread's block is full; failing that, the message
    // is lost but the delivery of what is queued still runs.
    pendingMessages.enqueue (message);
    asyncBroadcaster.triggerAsyncUpdate();
}

void SafeChangeBroadcaster::addListener (Listener* listener)
{
    const juce::ScopedLock scoped (lock);
    listeners.add (listener);
}

void SafeChangeBroadcaster::removeListener (Listener* listener)
{
    const juce::ScopedLock scoped (lock);

    // Emptied rather than removed, so that a delivery in progress neither skips nor repeats a
    // listener; the next delivery drops the empty entries.
    for (auto& entry : listeners)
        if (entry.get() == listener)
            entry = juce::WeakReference<Listener>();
}

int SafeChangeBroadcaster::getNumListeners() const
{
    const juce::ScopedLock scoped (lock);
    return listeners.size();
}

void SafeChangeBroadcaster::AsyncBroadcaster::handleAsyncUpdate()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    juce::Identifier message;

    while (owner.pendingMessages.try_dequeue (message))
        owner.callListeners (message);
}

void SafeChangeBroadcaster::callListeners (const juce::Identifier& message)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    currentMessage = message;

    const juce::ScopedLock scoped (lock);

    // The size is read again at every step: a callback may add or remove listeners.
    for (int i = 0; i < listeners.size();)
    {
        if (auto* listener = listeners.getReference (i).get())
        {
            listener->safeChangeMessageReceived (*this);
            ++i;
        }
        else
        {
            listeners.remove (i);
        }
    }
}
