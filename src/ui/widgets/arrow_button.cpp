/*
 * Works out the two strokes of an arrow head from the button's size and direction, then paints
 * them in a grey picked by the mouse state. paintButton asks arrowLines afresh at each paint, so a
 * changed direction, arm length or size shows at the next repaint.
 */
#include "ui/widgets/arrow_button.h"

ArrowButton::ArrowButton (const juce::String& name, int arrowDirection)
    : juce::Button (name),
      direction (arrowDirection)
{
}

std::vector<juce::Line<float>> ArrowButton::arrowLines (int width, int height) const
{
    // Integer division keeps the corner of the 6 by 12 box on whole pixels: a 20 by 20 button
    // gives x0 = 7 and y0 = 4, so an up arrow has its tip at (10, 4) and its feet at (5, 16) and
    // (15, 16).
    const auto x0 = (float) ((width - 6) / 2);
    const auto y0 = (float) ((height - 12) / 2);
    const auto s = armLength;
    using L = juce::Line<float>;

    switch (direction)
    {
        case pointsUp:
            return { L (x0 + 3, y0, x0 + 3 - s, y0 + 12), L (x0 + 3, y0, x0 + 3 + s, y0 + 12) };
        case pointsDown:
            return { L (x0 + 3 - s, y0, x0 + 3, y0 + 12), L (x0 + 3 + s, y0, x0 + 3, y0 + 12) };
        case pointsLeft:
            return { L (x0, y0 + 6, x0 + 6, y0 + 6 - s), L (x0, y0 + 6, x0 + 6, y0 + 6 + s) };
        case pointsRight:
            return { L (x0, y0 + 6 - s, x0 + 6, y0 + 6), L (x0, y0 + 6 + s, x0 + 6, y0 + 6) };
        default:
            return {};
    }
}

void ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (juce::Colour (down ? 0xff505050 : highlighted ? 0xfffafafa
                                                               : 0xfff0f0f0));

    for (const auto& line : arrowLines (getWidth(), getHeight()))
        g.drawLine (line, lineThickness);
}
