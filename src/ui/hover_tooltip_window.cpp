#include "ui/hover_tooltip_window.h"

#include "base/thread_checks.h"

HoverTooltipWindow::HoverTooltipWindow (juce::Component& ownerToWatch, int millisecondsBeforeTipAppears)
    : owner (ownerToWatch),
      delayMs (millisecondsBeforeTipAppears)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    owner.addMouseListener (this, true);
    handleAsyncUpdate();
}

HoverTooltipWindow::~HoverTooltipWindow()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    cancelPendingUpdate();
    owner.removeMouseListener (this);
}

// Every move from one child to another is an exit and an enter: the window is made or dropped
// once the event is over, by where the pointer is then, and never while the framework is still
// handing the event to the tooltip window, which listens to every mouse event.
void HoverTooltipWindow::mouseEnter (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void HoverTooltipWindow::mouseExit (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void HoverTooltipWindow::handleAsyncUpdate()
{
    const bool over = owner.isMouseOverOrDragging (true);
    if (over && window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
    else if (! over)
        window.reset();
}
