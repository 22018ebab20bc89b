#pragma once

#include <juce_events/juce_events.h>

// JUCE's message loop reads the X connection only when poll() reports it readable. Every Xlib call
// that waits for a reply (a pointer query, the repaint's check for its completion event, an atom
// lookup) reads whatever arrived before the reply into Xlib's own queue, where poll no longer sees
// it: the window then leaves such an event (a click, a key, a file manager's drop) untouched until
// the X server sends something else, which may be never. This hands those events to JUCE's handler
// within a tick. Message thread; one for the life of the application's windows.
class X11EventBacklog : private juce::Timer
{
public:
    X11EventBacklog();
    ~X11EventBacklog() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (X11EventBacklog)
};
