#pragma once

// How long the message thread goes without running a 10 ms timer while the message loop is pumped:
// the longest gap between two callbacks, less the period. This is how long a window would have
// stood still. Create, pump and read on the message thread.
//
//     MessageThreadStallMeter stalls;
//     api.copyFromMachine (folder, destination);
//     pumpUntil ([&] { return api.getPlanningStepCount() == 0; });
//     std::cout << stalls.longestStallMs() << " ms\n";

#include <juce_events/juce_events.h>

namespace ferrin::testing
{
class MessageThreadStallMeter : private juce::Timer
{
public:
    static constexpr int periodMs = 10;

    MessageThreadStallMeter();
    ~MessageThreadStallMeter() override;

    // The gap still open counts too.
    double longestStallMs() const;

private:
    void timerCallback() override;

    double last = 0.0;
    double longest = 0.0;
};
} // namespace ferrin::testing
