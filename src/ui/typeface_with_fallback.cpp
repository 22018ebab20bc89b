/*
 * Chooses a face for each character and splits mixed text into runs of one face. The constructor
 * reads the font's character map once with FreeType, and the sorted list then answers each
 * coverage test. Measuring, layout and drawing choose faces by the same rule, so widths match what
 * is drawn. The drawing calls receive only a glyph number, and find the face again because that
 * number is the character.
 */
#include "ui/typeface_with_fallback.h"

#include "ui/system_fallback_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace
{
// The characters a font file maps to glyphs of its own, sorted.
std::vector<juce::juce_wchar> charactersOfFont (const void* data, size_t size)
{
    // On a FreeType failure the list stays empty, and each character other than a control
    // character then counts as missing from the embedded face.
    std::vector<juce::juce_wchar> result;
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return result;

    FT_Face face = nullptr;
    // FreeType reads the caller's memory without copying it, so the face must be closed before the
    // function returns.
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
    {
        FT_UInt glyph = 0;
        // FreeType reports the end of the map with glyph 0, not with a special character code.
        for (auto c = FT_Get_First_Char (face, &glyph); glyph != 0; c = FT_Get_Next_Char (face, c, &glyph))
            result.push_back ((juce::juce_wchar) c);
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    // embeddedFaceHas uses a binary search, which needs this order.
    std::sort (result.begin(), result.end());
    return result;
}

// Control characters are never drawn; no other face needs to be found for them.
bool isControl (juce::juce_wchar c)
{
    // Covers 0x00 to 0x1f and 0x7f to 0x9f. The space at 0x20 and the no-break space at 0xa0 are
    // outside and looked up like other characters.
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}
} // namespace

// The base class is initialised first, so the name and style are read before the pointer is moved
// into embedded.
TypefaceWithFallback::TypefaceWithFallback (juce::Typeface::Ptr embeddedFace, const void* fontData, size_t fontDataSize)
    : juce::Typeface (embeddedFace->getName(), embeddedFace->getStyle()),
      embedded (std::move (embeddedFace)),
      characters (charactersOfFont (fontData, fontDataSize))
{
}

bool TypefaceWithFallback::embeddedFaceHas (juce::juce_wchar character) const
{
    return std::binary_search (characters.begin(), characters.end(), character);
}

juce::Typeface::Ptr TypefaceWithFallback::faceFor (juce::juce_wchar character)
{
    if (isControl (character) || embeddedFaceHas (character))
        return embedded;

    auto system = systemFaceWithCharacter (character);
    return system != nullptr ? system : embedded;
}

// Empty text counts as covered, so the layout by runs starts with at least one character.
bool TypefaceWithFallback::coversAll (const juce::String& text) const
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (! isControl (c) && ! embeddedFaceHas (c))
            return false;
    }
    return true;
}

float TypefaceWithFallback::getAscent() const
{
    return embedded->getAscent();
}

float TypefaceWithFallback::getDescent() const
{
    return embedded->getDescent();
}

float TypefaceWithFallback::getHeightToPointsFactor() const
{
    return embedded->getHeightToPointsFactor();
}

bool TypefaceWithFallback::isHinted() const
{
    return embedded->isHinted();
}

float TypefaceWithFallback::getStringWidth (const juce::String& text)
{
    if (coversAll (text))
        return embedded->getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the right edge of the last glyph, and so the width of the text.
    return offsets.getLast();
}

// Runs of characters drawn by one face are laid out by that face (kerning within a run stays) and
// placed one after the other.
void TypefaceWithFallback::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    if (coversAll (text))
    {
        embedded->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // There is one more offset than there are glyphs: the start of the text, then the right edge
    // of each glyph.
    xOffsets.add (0.0f);
    float x = 0.0f;
    auto t = text.getCharPointer();

    while (! t.isEmpty())
    {
        const auto runStart = t;
        const auto face = faceFor (*t);
        // The first character matches its own face, so each run takes at least one character and
        // the outer loop comes to an end.
        while (! t.isEmpty() && faceFor (*t) == face)
            ++t;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face->getGlyphPositions (juce::String (runStart, t), runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i));
            // The run's own first offset is skipped because the end of the previous run already
            // stands for it. Runs with offsets 0, 5, 11 and 0, 8 give 0, 5, 11, 19 for three
            // glyphs.
            xOffsets.add (x + runOffsets[i + 1]);
        }
        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
    }
}

bool TypefaceWithFallback::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return faceFor ((juce::juce_wchar) glyphNumber)->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* TypefaceWithFallback::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return faceFor ((juce::juce_wchar) glyphNumber)->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
