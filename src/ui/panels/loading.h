#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shows the connection state of the device nodes below one state-tree node: a spinning ring while
// a device is being connected, a warning mark when the connection failed, nothing otherwise. It
// follows the nodes' "connected", "tryConnect" and "errorMessage" as they change, and turns the
// ring on a 33 ms timer that runs while the ring shows. It repaints only when what it shows
// changes: at every tick of the turning ring, and once when the mark or the ring comes or goes.
// An idle indicator costs neither ticks nor painting.
class Loading : public juce::Component,
                public juce::Timer,
                private juce::ValueTree::Listener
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

    static constexpr int tickMs = 33;

private:
    // What the nodes say now: repainted when it changed, the timer running while the ring shows.
    void follow();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { follow(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { follow(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { follow(); }

    enum class Shown
    {
        nothing,
        ring,
        mark
    };

    Shown whatIsShown() const;

    juce::ValueTree devices;
    float angle = 0.0f;
    Shown shown = Shown::nothing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Loading)
};
