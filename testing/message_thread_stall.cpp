/*
 * Each timer callback compares its time with the previous one and keeps the largest excess over
 * the period.
 */
#include "testing/message_thread_stall.h"

namespace ferrin::testing
{
MessageThreadStallMeter::MessageThreadStallMeter() : last (juce::Time::getMillisecondCounterHiRes())
{
    startTimer (periodMs);
}

MessageThreadStallMeter::~MessageThreadStallMeter()
{
    stopTimer();
}

double MessageThreadStallMeter::longestStallMs() const
{
    // A gap of 35 ms counts as 25. An open gap shorter than the period gives a negative number,
    // which longest, never below 0, outweighs.
    return juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - last - periodMs);
}

void MessageThreadStallMeter::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    longest = juce::jmax (longest, now - last - periodMs);
    last = now;
}
} // namespace ferrin::testing
