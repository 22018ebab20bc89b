/*
 * Puts one component in a temporary desktop window, and sends keys to a component through the peer
 * of the window it is on.
 */
#include "testing/ui/drag_host_window.h"

#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"

namespace ferrin::testing
{
DragHostWindow::DragHostWindow (juce::Component& c) : content (c)
{
    addAndMakeVisible (content);
    // The size, at least 1 by 1 even for an empty content, reaches resized(), which moves the
    // content to the window's origin.
    setSize (std::max (1, content.getWidth()), std::max (1, content.getHeight()));
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    pumpUntil ([this] { return getPeer() != nullptr && isShowing(); });
}

DragHostWindow::~DragHostWindow()
{
    // The content belongs to the caller, so it is detached, not deleted.
    removeChildComponent (&content);
    removeFromDesktop();
}

void DragHostWindow::resized()
{
    content.setBounds (getLocalBounds());
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    if (! component.hasKeyboardFocus (true))
        giveFocus (component);
    return peer->handleKeyPress (key);
}
} // namespace ferrin::testing
