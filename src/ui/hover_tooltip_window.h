#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// The tooltips of a component's window, shown only while the pointer is over the component. A
// juce::TooltipWindow polls the pointer every 123 ms for as long as it lives, and keeps the
// desktop's own mouse timer asking the window system where the pointer is every 100 ms: two timers
// that woke an idle application ten times a second each while the pointer was elsewhere. This one
// makes the tooltip window when the pointer comes over the component and drops it when the pointer
// leaves, which hides a tip that was showing. Message thread only.
class HoverTooltipWindow : private juce::MouseListener, private juce::AsyncUpdater
{
public:
    HoverTooltipWindow (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltipWindow() override;

    // The tooltip window while the pointer is over the owner, else none.
    juce::TooltipWindow* getTooltipWindow() const { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltipWindow)
};
