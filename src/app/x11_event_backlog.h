#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's message loop reads the X connection only when poll() reports it readable. Every Xlib call
// that waits for a reply (a pointer query, the repaint's check for its completion event, an atom
// lookup) reads whatever arrived before the reply into Xlib's own queue, where poll no longer sees
// it: the window then leaves such an event (a click, a key, a file manager's drop) untouched until
// the X server sends something else, which may be never. This hands those events to JUCE's handler
// within a tick. A tick in which the application has not used the connection since the last look
// skips the look, which reads the socket: at every vertical blank that read was most of what an
// idle window cost beyond the framework's own. Message thread; one for the life of the
// application's windows.
class X11EventBacklog : private juce::Timer,
                        private juce::ComponentListener
{
public:
    X11EventBacklog();
    ~X11EventBacklog() override;

    // From the window's first vertical blank on, checks in the ticks JUCE already wakes the loop
    // for (the display's refresh rate, or 100 Hz when it reports none), and stops its own timer:
    // at 60 Hz that timer would add a hundred wake-ups a second to an idle application. The timer
    // takes over again once the window is deleted.
    void checkOnVerticalBlankOf (juce::Component& window);

    bool checksOnItsOwnTimer() const { return isTimerRunning(); }
    // How often it has asked the connection for what it has read (each time a read of the socket).
    int connectionChecks() const { return checks; }

    // A tick looks at the connection only when the application has used it since the last look,
    // and otherwise every this many ticks.
    static constexpr int ticksBetweenIdleChecks = 10;

private:
    // Xlib reads the socket only inside the application's own calls: each sends a request or
    // takes in a reply or event, which moves one of these two numbers.
    struct ConnectionUse
    {
        unsigned long nextRequest = 0, lastRequestRead = 0;
        bool operator== (const ConnectionUse&) const = default;
    };

    void tick();
    void timerCallback() override;
    void componentBeingDeleted (juce::Component&) override;
    void stopFollowingWindow();

    juce::Component* window = nullptr;
    std::unique_ptr<juce::VBlankAttachment> verticalBlank;
    ConnectionUse lastUse;
    int ticksSinceCheck = 0;
    int checks = 0;

    JUCE_DECLARE_NON_COPYABLE (X11EventBacklog)
};
