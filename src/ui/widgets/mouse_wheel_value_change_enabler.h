#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Mix-in of controls whose mouse-wheel handling can be switched on and off from a juce::Value:
// its internal listener calls setMouseWheelEnabled with the value as a bool whenever the value
// changes. The internal value is never referred to another value nor listened to, so the switch
// stays unused and a control keeps the wheel setting its constructor gave it.
class MouseWheelValueChangeEnabler
{
public:
    MouseWheelValueChangeEnabler();
    virtual ~MouseWheelValueChangeEnabler();

    virtual void setMouseWheelEnabled (bool enabled) = 0;

    class InternalListener : public juce::Value::Listener
    {
    public:
        explicit InternalListener (MouseWheelValueChangeEnabler& owner);
        ~InternalListener() override;

        void valueChanged (juce::Value& v) override;

        juce::Value value;

    private:
        MouseWheelValueChangeEnabler& enabler;
    };

protected:
    InternalListener internalListener { *this };

private:
    JUCE_DECLARE_NON_COPYABLE (MouseWheelValueChangeEnabler)
};
