#include "application_message_loop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// One step of JUCE 7's Linux message loop, as its runDispatchLoop takes it: waits up to two
// seconds for an event and dispatches it. Not in the framework's headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ferrin::bench
{
namespace
{
// Brings the loop round now and then, so that a condition met without a message, and the limit,
// are seen within a tick rather than at the step's two seconds.
struct Heartbeat : juce::Timer
{
    Heartbeat() { startTimer (50); }
    ~Heartbeat() override { stopTimer(); }
    void timerCallback() override {}
};
} // namespace

bool runApplicationLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const Heartbeat heartbeat;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::dispatchNextMessageOnSystemQueue (false);
    }
    return true;
}
} // namespace ferrin::bench
