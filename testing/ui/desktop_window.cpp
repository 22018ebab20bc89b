#include "testing/ui/desktop_window.h"

#include "testing/message_pump.h"

namespace ferrin::testing
{
DesktopWindow::DesktopWindow (std::initializer_list<juce::Component*> children, int width, int height)
{
    for (auto* child : children)
        addAndMakeVisible (child);

    setSize (width, height);
    addToDesktop (0);
    setVisible (true);
}

DesktopWindow::~DesktopWindow()
{
    removeFromDesktop();
}

bool giveFocus (juce::Component& component)
{
    component.grabKeyboardFocus();
    return pumpUntil ([&component] { return component.hasKeyboardFocus (true); });
}
} // namespace ferrin::testing
