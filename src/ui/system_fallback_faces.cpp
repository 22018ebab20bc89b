/*
 * Answers which installed face draws a character in three steps, cheapest first: the remembered
 * answers, the faces already read, then a fontconfig search. A face found by the search joins the
 * loaded list with its character set, so other characters it covers need no new search. One
 * FallbackFaces object serves all callers, and its lock covers the whole lookup.
 */
#include "ui/system_fallback_faces.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// The three release types let unique_ptr free fontconfig objects with the matching destroy
// function, on early returns too.
struct CharSetRelease
{
    void operator() (FcCharSet* set) const { FcCharSetDestroy (set); }
};
struct PatternRelease
{
    void operator() (FcPattern* pattern) const { FcPatternDestroy (pattern); }
};
struct FontSetRelease
{
    void operator() (FcFontSet* set) const { FcFontSetDestroy (set); }
};

using CharSet = std::unique_ptr<FcCharSet, CharSetRelease>;

// The character set stays beside the face so that coverage can be tested without asking fontconfig
// again.
struct LoadedFace
{
    juce::Typeface::Ptr face;
    CharSet characters;
};

// A face read from its file. JUCE reads the first face of a file only, so collections are taken
// only where that is the face fontconfig named.
juce::Typeface::Ptr readFace (const FcPattern& font)
{
    // The string stays owned by the pattern, so it is not freed here and is valid only while the
    // pattern lives.
    FcChar8* file = nullptr;
    int index = 0;
    FcBool outline = FcFalse;
    // Only the file name is required. A pattern without an index or outline entry is accepted; a
    // non-zero index or an explicit "no outline" rejects the face.
    if (FcPatternGetString (&font, FC_FILE, 0, &file) != FcResultMatch
        || (FcPatternGetInteger (&font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
        || (FcPatternGetBool (&font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline == FcFalse))
        return nullptr;

    juce::MemoryBlock data;
    if (! juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file))).loadFileAsData (data) || data.isEmpty())
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    // A face without a name counts as a failed read, so that search moves on to the next
    // candidate.
    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}

class FallbackFaces
{
public:
    juce::Typeface::Ptr withCharacter (juce::juce_wchar character)
    {
        // Held during the file reading as well, so two threads asking for the same new character
        // do not both search for it.
        const std::lock_guard guard (lock);

        if (const auto known = byCharacter.find (character); known != byCharacter.end())
            return known->second;

        auto face = fromLoaded (character);
        if (face == nullptr)
            face = search (character);

        byCharacter[character] = face;
        return face;
    }

private:
    juce::Typeface::Ptr fromLoaded (juce::juce_wchar character) const
    {
        // The face loaded first wins here, even where fontconfig would prefer another for this
        // character.
        for (const auto& loadedFace : loaded)
            if (FcCharSetHasChar (loadedFace.characters.get(), (FcChar32) character))
                return loadedFace.face;
        return nullptr;
    }

    // The sans-serif faces in fontconfig's order of preference; the first that has the character.
    juce::Typeface::Ptr search (juce::juce_wchar character)
    {
        // After a failed start the flag stays false, so the next character that gets this far
        // tries again.
        if (! initialised)
            initialised = FcInit() == FcTrue;
        if (! initialised)
            return nullptr;

        const CharSet wanted (FcCharSetCreate());
        const std::unique_ptr<FcPattern, PatternRelease> pattern (FcPatternCreate());
        if (wanted == nullptr || pattern == nullptr)
            return nullptr;

        // The pattern keeps its own hold on the set, so wanted can still release its own at the
        // end of the function.
        FcCharSetAddChar (wanted.get(), (FcChar32) character);
        FcPatternAddCharSet (pattern.get(), FC_CHARSET, wanted.get());
        FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddBool (pattern.get(), FC_SCALABLE, FcTrue);
        // FcFontSort expects a pattern completed by both substitutions, which work on the
        // properties added above.
        FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute (pattern.get());

        FcResult result = FcResultNoMatch;
        // FcTrue trims the list: a face that adds no characters to those before it is left out.
        const std::unique_ptr<FcFontSet, FontSetRelease> sorted (FcFontSort (nullptr, pattern.get(), FcTrue, nullptr, &result));
        if (sorted == nullptr)
            return nullptr;

        for (int i = 0; i < sorted->nfont; ++i)
        {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet (sorted->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch
                || ! FcCharSetHasChar (characters, (FcChar32) character))
                continue;

            if (auto face = readFace (*sorted->fonts[i]))
            {
                // The set belongs to a pattern in sorted, which is freed on return; FcCharSetCopy
                // takes a reference that keeps it alive with the face.
                loaded.push_back ({ face, CharSet (FcCharSetCopy (characters)) });
                return face;
            }
        }

        return nullptr;
    }

    std::mutex lock;
    bool initialised = false;
    std::vector<LoadedFace> loaded;
    std::map<juce::juce_wchar, juce::Typeface::Ptr> byCharacter;
};
} // namespace

juce::Typeface::Ptr systemFaceWithCharacter (juce::juce_wchar character)
{
    // Created at the first call; C++ makes this initialisation happen once even when several
    // threads arrive together.
    static FallbackFaces faces;
    return faces.withCharacter (character);
}
