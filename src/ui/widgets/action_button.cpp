/*
 * Ties a text button's pressed colour to its hue, paints a dark ground before the look-and-feel
 * draws the rest, and stops right-button clicks before the framework handles them.
 */
#include "ui/widgets/action_button.h"

#include "ui/hue_palette.h"

ActionButton::ActionButton (const juce::String& name, const juce::String& tooltip)
    : juce::TextButton (name, tooltip)
{
    setConnectedEdges (ConnectedOnLeft | ConnectedOnRight | ConnectedOnTop | ConnectedOnBottom);
    setComponentID ("Button");
    // Promises JUCE that the button covers its whole area, which the fillAll in paintButton
    // fulfils.
    setOpaque (true);
}

void ActionButton::setHue (int newHue)
{
    // The base class goes first, because the colour below is looked up from hue.
    HasHue::setHue (newHue);
    setColour (textOnColourId, juce::Colour (huePaletteFor (*this, hue).bright));
}

void ActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.fillAll (juce::Colour (0xff1e1e1e));

    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawActionButton (g, *this, highlighted, down);
}

void ActionButton::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    // The right button belongs to context menus of whatever holds the button.
    if (modifiers.isRightButtonDown())
        return;

    juce::TextButton::internalClickCallback (modifiers);
}
