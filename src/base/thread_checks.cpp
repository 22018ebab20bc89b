/*
 * Answers which thread is calling and ends the process when a check has failed.
 */
#include "base/thread_checks.h"

#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include "base/log.h"

namespace ferrin::threads
{
bool mayActAsMessageThread()
{
    // Asking must not create a message manager. Without one this returns true and
    // isTheMessageThread false, so both message-thread assertions pass in a tool that has no
    // message loop.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread() || messageManager->currentThreadHasLockedMessageManager();
}

bool isTheMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

void wrongThread (const char* expected, const char* function, const char* file, int line)
{
    // Both ways: the log may be a file nobody reads while a test dies.
    ferrin::log::error ("{} ran outside {} ({}:{})", function, expected, file, line);
    std::fprintf (stderr, "Thread check failed: %s ran outside %s (%s:%d)\n", function, expected, file, line);
    std::abort();
}
} // namespace ferrin::threads
