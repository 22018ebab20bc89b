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
    // A window that the server has not mapped yet refuses the focus, so ask again until it takes it.
    // JUCE counts the process as in front only once one of its windows has had the focus; popup
    // menus of a process that is not in front close at once.
    return pumpUntil ([&component] {
        if (! component.hasKeyboardFocus (true))
            component.grabKeyboardFocus();
        return component.hasKeyboardFocus (true) && juce::Process::isForegroundProcess();
    });
}
} // namespace ferrin::testing
