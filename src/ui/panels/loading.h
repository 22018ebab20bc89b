#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shows the connection state of the device nodes below one state-tree node: a spinning ring while
// a device is being connected, a warning mark when the connection failed, nothing otherwise. It
// follows the nodes' "connected", "tryConnect" and "errorMessage" on every tick of a 33 ms timer
// that runs for its whole life, and repaints only when what it shows changes: while the ring
// turns, and once when the mark comes or goes. An idle indicator costs no painting.
class Loading : public juce::Component,
                public juce::Timer
{
public:
    explicit Loading (juce::ValueTree devices);
    ~Loading() override;

    // At least one device node, and none connected.
    bool isConnecting() const;

    // The first device node that is not connected has given up trying, with a reason.
    bool hasError() const;

    float getAngle() const noexcept { return angle; }

    void paint (juce::Graphics&) override;

    // Turns the ring on by 0.1 radians while connecting, back to 0 otherwise; then repaints when
    // what is shown changed.
    void timerCallback() override;

private:
    enum class Shown
    {
        nothing,
        ring,
        mark
    };

    Shown whatIsShown() const;

    juce::ValueTree devices;
    float angle = 0.0f;
    Shown shownAtLastTick = Shown::nothing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Loading)
};
