/*
 * Stores the function at construction and calls it from run, so it executes on the new thread once
 * started.
 */
#include "base/internal_thread.h"

namespace InternalThread
{
EvenMoreInternalThread::EvenMoreInternalThread (const std::string& name, std::function<void()> b)
    : juce::Thread (juce::String (name)), body (std::move (b))
{
}

EvenMoreInternalThread::~EvenMoreInternalThread()
{
    body = nullptr;
}

void EvenMoreInternalThread::run()
{
    body();
}
} // namespace InternalThread
