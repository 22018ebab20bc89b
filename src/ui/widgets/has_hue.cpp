#include "ui/widgets/has_hue.h"

#include <juce_gui_basics/juce_gui_basics.h>

void HasHue::setHue (int newHue)
{
    hue = newHue;

    auto* component = dynamic_cast<juce::Component*> (this);

    if (component == nullptr)
        return;

    for (auto* child : component->getChildren())
    {
        if (auto* tinted = dynamic_cast<HasHue*> (child))
        {
            tinted->setHue (newHue);
            child->repaint();
        }
    }

    // Also when the hue is unchanged: callers use it to refresh colours they derive from the hue.
    component->repaint();
}
