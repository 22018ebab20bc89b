#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// An embedded text face that draws the characters it lacks with a system face that has them
// (system_fallback_faces.h) instead of its missing-glyph box. It keeps the embedded face's name,
// style and metrics; text made only of characters the embedded face has is laid out and drawn
// by that face alone, as if it were not wrapped. Glyph numbers are characters, as with every face
// JUCE reads on Linux.
class TypefaceWithFallback : public juce::Typeface
{
public:
    // The face read from fontData, which must stay valid for the call only.
    TypefaceWithFallback (juce::Typeface::Ptr embeddedFace, const void* fontData, size_t fontDataSize);

    // Whether the embedded face has an outline of its own for the character.
    bool embeddedFaceHas (juce::juce_wchar character) const;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    // The face that draws the character: the embedded one, else a system face that has it, else
    // the embedded one with its missing-glyph box.
    juce::Typeface::Ptr faceFor (juce::juce_wchar character);
    bool coversAll (const juce::String& text) const;

    juce::Typeface::Ptr embedded;
    std::vector<juce::juce_wchar> characters; // the embedded face's, sorted

    JUCE_DECLARE_NON_COPYABLE (TypefaceWithFallback)
};
