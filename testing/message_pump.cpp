#include "testing/message_pump.h"

#include <atomic>
#include <memory>
#include <thread>

#include <juce_events/juce_events.h>

#include "jobs/task_call_delivery.h"

namespace ferrin::testing
{
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

bool pumpPostedMessages()
{
    // Tasks' listener calls travel in batches that give the loop back after a slice: the marker
    // may overtake the rest of a long batch, which is waited for by its count.
    const auto taskCalls = TaskCallDelivery::getQueuedCount();
    // Shared: after a hang the marker may still run, once this frame is gone.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    return pumpUntil ([ran, taskCalls] { return ran->load() && TaskCallDelivery::getSettledCount() >= taskCalls; });
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}
} // namespace ferrin::testing
