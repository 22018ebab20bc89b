#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace ferrin::testing
{
// A juce::LowLevelGraphicsContext that draws nothing and keeps every drawing operation, so that
// a test can check what a paint routine drew: the fills (rectangles and paths) with their
// colours, the lines, the images, the glyphs with their fonts (joined into text runs) and the
// transforms. Geometry is kept in device coordinates, that is after every origin shift and
// transform, so a component painted at its own origin gives its local coordinates.
//
// What reaches a low-level context: Graphics::strokePath, drawRect, drawRoundedRectangle and
// drawLine with a thickness all arrive as filled outlines (Kind::fillPath or fillRect); only the
// hairline Graphics::drawLine (line) arrives as Kind::line. Whitespace is never drawn, so text
// runs have spaces only where glyphs leave a gap (see textRuns).
//
// Clipping is tracked as a bounding rectangle (excluded rectangles are ignored), enough for
// Graphics to skip nothing that a real context would draw.
class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    enum class Kind
    {
        fillRect,
        fillPath,
        line,
        image,
        glyph
    };

    struct Operation
    {
        Kind kind;
        juce::Rectangle<float> bounds;   // device coordinates
        juce::Path path;                 // fillRect, fillPath: the filled area in device coordinates
        juce::Line<float> line;          // line: device coordinates
        juce::FillType fill;             // the fill in effect, opacity applied
        juce::Colour colour;             // the fill's colour, opacity applied; transparent for gradients and images
        juce::AffineTransform transform; // user space to device space
        juce::Font font;                 // glyph
        int glyph = 0;                   // glyph: the glyph number, which is the character for JUCE 7's Linux and custom typefaces
        juce::Point<float> origin;       // glyph: where its baseline starts, in user space
        bool replacesContents = false;   // fillRect (Rectangle<int>, true)
    };

    // Consecutive glyphs of one font, colour and baseline.
    struct TextRun
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Rectangle<float> bounds;   // device coordinates, from the font's ascent, descent and advances
        juce::AffineTransform transform; // user space to device space
    };

    explicit RecordingGraphicsContext (juce::Rectangle<int> deviceBounds);

    const std::vector<Operation>& operations() const noexcept { return recorded; }
    std::vector<Operation> operationsOfKind (Kind kind) const;
    std::vector<Operation> fills() const; // fillRect and fillPath, in drawing order

    // Runs of consecutive glyphs that share font, colour, transform and baseline. A gap wider
    // than half a space of the font between two glyphs of a run reads as a space.
    std::vector<TextRun> textRuns() const;

    // The first text run whose text equals the given one.
    std::optional<TextRun> findTextRun (const juce::String& text) const;

    // Every transform added by setOrigin (as a translation) or addTransform, in order.
    const std::vector<juce::AffineTransform>& transforms() const noexcept { return added; }

    void clear();

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> clip; // device coordinates
        juce::FillType fill;
        float opacity = 1.0f;
        juce::Font font;
    };

    Operation makeOperation (Kind kind) const;
    void addFilledArea (juce::Path area, Kind kind, bool replaces = false);

    std::vector<State> stack;
    std::vector<Operation> recorded;
    std::vector<juce::AffineTransform> added;
};

// Records what a component paints, children included (Component::paintEntireComponent).
std::unique_ptr<RecordingGraphicsContext> recordPainting (juce::Component& component);
} // namespace ferrin::testing
