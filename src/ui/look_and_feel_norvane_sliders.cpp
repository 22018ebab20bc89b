// LookAndFeelNorvane's drawing of sliders and the parts it creates for them.
#include "ui/look_and_feel_norvane.h"

#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/typeface_names.h"
#include "ui/widgets/extended_slider.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/small_label.h"

namespace
{
// Colour of the marker at the current value, and the shade that the value bar takes while the
// slider is held or fully highlighted.
constexpr juce::uint32 lightBar = 0xfff0f0f0;
constexpr juce::uint32 heldTrack = 0xff666666;

// Whatever is not listed here is drawn as vertical; LinearBar never gets this far, since
// drawLinearSlider returns before asking.
bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::TwoValueHorizontal
        || style == juce::Slider::ThreeValueHorizontal;
}

// Joins the points in the order given and closes the shape, so callers must list the corners going
// round the outline, not across it.
juce::Path closedPath (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    auto first = true;

    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);

        first = false;
    }

    path.closeSubPath();
    return path;
}

// The thin outline goes on after the fill, so that the fill cannot cover its inner half.
void fillPointer (juce::Graphics& g, const juce::Path& pointer, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillPath (pointer);
    g.setColour (outline);
    g.strokePath (pointer, juce::PathStrokeType (0.3f));
}
} // namespace

// Paints in layers: track, range pointers, value bar, and last the marker at the current value.
// LinearBar is complete in itself and returns early. The three-value styles pass through both
// later branches, getting the pointers and also the bar with its marker, while the two-value
// styles get only track and pointers.
void LookAndFeelNorvane::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar)
    {
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        // The position is cut to a whole pixel before x is taken off: x 10 and a position of 60.8
        // give a width of 50. The outline below repeats the same sum so that both end at the same
        // edge.
        g.fillRect (x, y, (int) sliderPos - x, height);
        g.setColour (slider.findColour (juce::Slider::backgroundColourId).withMultipliedAlpha (0.5f));
        g.drawRect (juce::Rectangle<float> ((float) x, (float) y, (float) ((int) sliderPos - x), (float) height), 1.0f);
        return;
    }

    // Every slider of the program is an ExtendedSlider; a plain framework slider gets the
    // default hue and no highlight.
    auto* extended = dynamic_cast<VerticalSlider::ExtendedSlider*> (&slider);
    const auto& palette = huePaletteFor (huePalettes, extended != nullptr ? extended->hue : HasHue::defaultHue);
    // A blend factor for interpolatedWith: 0 keeps the slider's own hue and 1 gives the full
    // highlight shade.
    const auto highlight = extended != nullptr ? extended->highlight : 0.0f;
    const auto held = slider.isMouseButtonDown();

    const auto horizontal = isHorizontalStyle (style);
    const auto cy = y + juce::roundToInt ((float) height * 0.5f);
    const auto cx = x + juce::roundToInt ((float) width * 0.5f);

    if (horizontal)
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.fillRect (x, cy - 4, width + 6, 8);
    }
    else
    {
        // Only the vertical track follows the hue. Holding the slider gives at once the grey that
        // the highlight otherwise blends towards.
        const auto track = held ? juce::Colour (heldTrack)
                                : juce::Colour (palette.dark).interpolatedWith (juce::Colour (heldTrack), highlight);
        g.setColour (track);
        g.fillRect (cx - 4, y - 1, 8, height + 3);
    }

    const auto enabled = slider.isEnabled();
    // Being disabled outranks the mouse, so hovering over a disabled slider does not brighten its
    // pointers.
    const auto fillAlpha = ! enabled ? 0.35f : (slider.isMouseOverOrDragging() ? 1.0f : 0.7f);
    const auto pointerFill = slider.findColour (juce::Slider::thumbColourId).withAlpha (fillAlpha);
    const auto pointerOutline = slider.findColour (juce::Slider::backgroundColourId).withAlpha (enabled ? 0.7f : 0.35f);
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        // Each pointer is a triangle whose flat edge lies exactly on its value. The lower one
        // reaches 7 px up from its position and the upper one 7 px down, so with the minimum at
        // the bottom they lean into the range.
        const auto c = fx + 0.5f * fw;
        // The reach to each side is capped but shrinks in a narrow slider: a width of 20 gives 4
        // px right and 8 px left, a width of 10 gives 3 and 4.
        const auto right = c + juce::jmin (0.3f * fw, 4.0f);
        const auto left = c - juce::jmin (0.4f * fw, 8.0f);
        fillPointer (g, closedPath ({ { right, minSliderPos }, { left, minSliderPos - 7.0f }, { left, minSliderPos } }),
                     pointerFill, pointerOutline);
        fillPointer (g, closedPath ({ { right, maxSliderPos }, { left, maxSliderPos }, { left, maxSliderPos + 7.0f } }),
                     pointerFill, pointerOutline);
    }
    else if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        // Here the pointers lean outwards: the minimum's reaches 7 px to the left of its value and
        // the maximum's 7 px to the right. At a height of 20 and y 0 they span 8 to 18.
        const auto top = fy + 0.6f * fh - juce::jmin (0.3f * fh, 4.0f);
        const auto bottom = fy + 0.9f * fh;
        fillPointer (g, closedPath ({ { minSliderPos, top }, { minSliderPos - 7.0f, bottom }, { minSliderPos, bottom } }),
                     pointerFill, pointerOutline);
        fillPointer (g, closedPath ({ { maxSliderPos, top }, { maxSliderPos, bottom }, { maxSliderPos + 7.0f, bottom } }),
                     pointerFill, pointerOutline);
    }

    // While the slider is held both ends of the blend are the same colour, so the highlight then
    // makes no difference.
    const auto bar = (held ? juce::Colour (lightBar) : juce::Colour (palette.bright))
                         .interpolatedWith (juce::Colour (lightBar), highlight);

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        // The width does not subtract x, unlike the LinearBar fill.
        g.setColour (bar);
        g.fillRect (x, cy - 4, juce::roundToInt (sliderPos) - 6, 8);

        const auto top = (float) (cy - 4), bottom = (float) (cy + 4);
        // The marker is 4 px wide, from 1 px before the position to 3 px after it, and is kept in
        // floats so that it moves smoothly between pixels.
        g.setColour (juce::Colour (lightBar));
        g.fillPath (closedPath ({ { sliderPos - 1.0f, top }, { sliderPos + 3.0f, top }, { sliderPos + 3.0f, bottom }, { sliderPos - 1.0f, bottom } }));
    }
    else if (style == juce::Slider::LinearVertical || style == juce::Slider::ThreeValueVertical)
    {
        const auto left = (float) (cx - 4), right = (float) (cx + 4);
        // The bar rises from the bottom end to the position: with y 0, height 100 and a position
        // of 40 it covers 40 to 103. The marker is filled afterwards, over its top edge at 39 to
        // 43.
        const auto end = (float) (y + height + 3);
        g.setColour (bar);
        g.fillPath (closedPath ({ { left, end }, { right, end }, { right, sliderPos }, { left, sliderPos } }));
        g.setColour (juce::Colour (lightBar));
        g.fillPath (closedPath ({ { left, sliderPos - 1.0f }, { right, sliderPos - 1.0f }, { right, sliderPos + 3.0f }, { left, sliderPos + 3.0f } }));
    }
}

void LookAndFeelNorvane::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                            rotaryEndAngle, slider);
}

juce::Button* LookAndFeelNorvane::createSliderButton (juce::Slider&, bool isIncrement)
{
    // The icon font is passed as a function rather than a font, because the glyph's size is known
    // only when the button is painted. The caller owns the button.
    return new FontButton (juce::String::charToString (isIncrement ? IconGlyphs::chevronUp : IconGlyphs::chevronDown),
                           getIconFontAwesome);
}

juce::Label* LookAndFeelNorvane::createSliderTextBox (juce::Slider&)
{
    auto* label = new SmallLabel();
    label->setFont (fontAtBaseHeight (TypefaceNames::text55));
    label->setJustificationType (juce::Justification::centred);
    // Editing starts on a double click, not a single one, and leaving the field by losing focus
    // discards what was typed.
    label->setEditable (false, true, true);
    return label;
}
