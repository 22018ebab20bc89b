#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Writes what is on screen to a file for scripts that drive the trial build from outside (xdotool):
// first the pointer as the window last saw it, then the component that holds the keyboard focus
// (path "focus": its class, the classes it lies in, the part of it on screen), then one JSON object
// per line for every showing component of every desktop window, depth first, with its class, name,
// component id, accessible title and value, table rows where the table can say what they hold, its
// screen bounds and the part of them that is not clipped away. The file is
// replaced atomically, only when its content changes, so a reader never sees half a dump.
class LayoutDump : private juce::Timer
{
public:
    explicit LayoutDump (juce::File target, int intervalMs = 100);
    ~LayoutDump() override;

    // The dump as it would be written now.
    static juce::String describeDesktop();

private:
    void timerCallback() override;

    juce::File target;
    juce::String lastWritten;
};
} // namespace ferrin::testing
