#include "ui/font_norvane.h"

#include "ui/icon_glyphs.h"

#include <initializer_list>

namespace
{
// Glyph space of a juce::CustomTypeface: the font height is 1, the baseline is y = 0 and y grows
// downwards. With an ascent of 0.8 a line spans -0.8 to 0.2, so a glyph centred on (0.5, -0.3) is
// centred wherever the text is centred; the spinner relies on that to turn in place.
constexpr float lineAscent = 0.8f;
constexpr float advance = 1.0f;
constexpr float centreX = 0.5f;
constexpr float centreY = -0.3f;
constexpr float stroke = 0.09f;

using Points = std::initializer_list<juce::Point<float>>;

// Adds a closed polygon. Outlines that are holes must run the other way round than their outer
// outline (reversed = true), since glyphs fill with the non-zero winding rule.
void addPolygon (juce::Path& path, Points points, bool reversed = false)
{
    std::vector<juce::Point<float>> corners (points);

    if (reversed)
        std::reverse (corners.begin(), corners.end());

    path.startNewSubPath (corners.front());

    for (size_t i = 1; i < corners.size(); ++i)
        path.lineTo (corners[i]);

    path.closeSubPath();
}

void addRectangle (juce::Path& path, float left, float top, float right, float bottom, bool reversed = false)
{
    addPolygon (path, { { left, top }, { right, top }, { right, bottom }, { left, bottom } }, reversed);
}

juce::Path strokeOf (const juce::Path& centreLine, juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path outline;
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, ends).createStrokedPath (outline, centreLine);
    return outline;
}

// "u": three quarters of a ring with rounded ends; the gap makes its rotation visible.
juce::Path spinner()
{
    juce::Path arc;
    arc.addCentredArc (centreX, centreY, 0.36f, 0.36f, 0.0f, 0.0f, juce::MathConstants<float>::pi * 1.5f, true);
    return strokeOf (arc, juce::PathStrokeType::rounded);
}

// "Q": a ring with a diagonal cross inside, clear of the ring.
juce::Path circledCross()
{
    juce::Path circle;
    circle.addEllipse (centreX - 0.39f, centreY - 0.39f, 0.78f, 0.78f);
    auto glyph = strokeOf (circle, juce::PathStrokeType::butt);

    // A plus sign as one outline, turned by 45 degrees, so that its arms do not overlap.
    constexpr float arm = 0.19f, half = stroke * 0.5f;
    juce::Path cross;
    addPolygon (cross, { { -half, -arm }, { half, -arm }, { half, -half }, { arm, -half }, { arm, half }, { half, half }, { half, arm }, { -half, arm }, { -half, half }, { -arm, half }, { -arm, -half }, { -half, -half } });
    glyph.addPath (cross, juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f).translated (centreX, centreY));
    return glyph;
}

// "D": a waste bin with a lid and a handle, three slots in its body.
juce::Path wasteBin()
{
    juce::Path glyph;
    addRectangle (glyph, 0.39f, -0.76f, 0.61f, -0.64f);                                               // handle
    addRectangle (glyph, 0.46f, -0.70f, 0.54f, -0.64f, true);                                         // the opening of the handle
    addRectangle (glyph, 0.14f, -0.64f, 0.86f, -0.55f);                                               // lid
    addPolygon (glyph, { { 0.21f, -0.49f }, { 0.79f, -0.49f }, { 0.74f, 0.16f }, { 0.26f, 0.16f } }); // body

    for (float x : { 0.33f, 0.46f, 0.59f })
        addRectangle (glyph, x, -0.40f, x + 0.08f, 0.06f, true); // slots

    return glyph;
}

// "M": a page whose folded corner is solid, with a small waveform on it: a sample file.
juce::Path sampleFile()
{
    constexpr float left = 0.18f, right = 0.82f, top = -0.78f, bottom = 0.18f, fold = 0.24f, t = 0.07f;
    juce::Path glyph;
    addPolygon (glyph, { { left, top }, { right - fold, top }, { right, top + fold }, { right, bottom }, { left, bottom } });
    addPolygon (glyph, { { left + t, top + t }, { right - fold - t, top + t }, { right - fold - t, top + fold + t }, { right - t, top + fold + t }, { right - t, bottom - t }, { left + t, bottom - t } },
                true);

    // Waveform bars, centred on the page below the fold.
    const float barsCentre = (top + fold + bottom) * 0.5f + 0.02f;
    const float heights[] = { 0.10f, 0.24f, 0.36f, 0.18f, 0.28f, 0.12f };
    const float barWidth = 0.05f, gap = 0.03f;
    float x = centreX - (6 * barWidth + 5 * gap) * 0.5f;

    for (float height : heights)
    {
        addRectangle (glyph, x, barsCentre - height * 0.5f, x + barWidth, barsCentre + height * 0.5f);
        x += barWidth + gap;
    }

    return glyph;
}

class FontNorvane final : public juce::CustomTypeface
{
public:
    FontNorvane()
    {
        setCharacteristics ("FontNorvane", "Regular", lineAscent, L' ');
        addGlyph (L' ', {}, advance * 0.5f);
        addGlyph (IconGlyphs::spinner, spinner(), advance);
        addGlyph (IconGlyphs::failed, circledCross(), advance);
        addGlyph (IconGlyphs::forget, wasteBin(), advance);
        addGlyph (IconGlyphs::file, sampleFile(), advance);
    }
};
} // namespace

juce::Typeface::Ptr makeFontNorvaneTypeface()
{
    return new FontNorvane();
}
