/*
 * Turns a change of the listener's value into a setMouseWheelEnabled call on the control that owns
 * the listener.
 */
#include "ui/widgets/mouse_wheel_value_change_enabler.h"

MouseWheelValueChangeEnabler::MouseWheelValueChangeEnabler() = default;
MouseWheelValueChangeEnabler::~MouseWheelValueChangeEnabler() = default;

// Keeps only a reference, so the listener must not outlive its owner.
MouseWheelValueChangeEnabler::InternalListener::InternalListener (MouseWheelValueChangeEnabler& owner)
    : enabler (owner)
{
}

MouseWheelValueChangeEnabler::InternalListener::~InternalListener()
{
    value.removeListener (this);
}

void MouseWheelValueChangeEnabler::InternalListener::valueChanged (juce::Value& v)
{
    enabler.setMouseWheelEnabled ((bool) v.getValue());
}
