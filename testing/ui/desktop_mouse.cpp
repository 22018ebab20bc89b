#include "testing/ui/desktop_mouse.h"

#include "testing/message_pump.h"

namespace ferrin::testing
{

DesktopMouse::DesktopMouse (juce::Component& component)
    : target (component),
      time (juce::Time::currentTimeMillis())
{
    target.addToDesktop (0);
    target.setVisible (true);
    // A release counts as a click only where the window system places the point inside the
    // window: wait until it does.
    pumpUntil ([this] {
        auto* peer = target.getPeer();
        return peer != nullptr && peer->contains (target.getLocalBounds().getCentre(), true);
    });
}

DesktopMouse::~DesktopMouse()
{
    target.removeFromDesktop();
}

void DesktopMouse::send (juce::Point<int> position, juce::ModifierKeys mods)
{
    // Event times run on a clock of their own, so that click counting never depends on how fast
    // a loaded machine runs the test.
    time += 10;

    if (auto* peer = target.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

void DesktopMouse::move (juce::Point<int> position)
{
    send (position, held);
}

void DesktopMouse::press (juce::Point<int> position, juce::ModifierKeys buttons)
{
    move (position);
    held = buttons;
    send (position, held);
}

void DesktopMouse::release (juce::Point<int> position)
{
    held = {};
    send (position, held);
}

void DesktopMouse::click (juce::Point<int> position, juce::ModifierKeys buttons)
{
    press (position, buttons);
    release (position);
}

void DesktopMouse::wheel (juce::Point<int> position, float deltaY)
{
    move (position);
    time += 10;
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    if (auto* peer = target.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), time, details);
}

void DesktopMouse::waitOutDoubleClickTime()
{
    time += juce::MouseEvent::getDoubleClickTimeout() + 100;
}
} // namespace ferrin::testing
