/*
 * Checks five path helpers against a table of inputs with one expected result per helper, then
 * against a path with multi-byte characters. The expectations treat a path as text in which '/' is
 * the only separator; no file is touched. Each row runs through all the helpers, so a change to
 * one of them shows at once next to what the others give for the same input.
 */
#include <gtest/gtest.h>

#include "state/path_strings.h"

namespace
{
// Rows are filled by position, so a new field needs its value at the same place in every row.
struct PathCase
{
    const char* input;
    const char* fileName;
    const char* withTrailingSlash;
    const char* lowerCaseExtension;
    const char* withoutExtension;
    const char* withoutTrailingSlash;
};

// The last dot of the whole path starts the extension, even in a folder name: "/x.y/z" gives
// ".y/z". A dot at the very start yields no extension, yet removeExtension still cuts there:
// ".hidden" gives "" for both. One slash at most is added or removed, so "a//" becomes "a/".
const PathCase pathCases[] {
    { "", "", "/", "", "", "" },
    { "/", "", "/", "", "/", "/" },
    { "abc", "abc", "abc/", "", "abc", "abc" },
    { "/a/b", "b", "/a/b/", "", "/a/b", "/a/b" },
    { "/a/b/", "", "/a/b/", "", "/a/b/", "/a/b" },
    { "a//", "", "a//", "", "a//", "a/" },
    { "/x/Kick.WAV", "Kick.WAV", "/x/Kick.WAV/", ".wav", "/x/Kick", "/x/Kick.WAV" },
    { "/x.y/z", "z", "/x.y/z/", ".y/z", "/x", "/x.y/z" },
    { ".hidden", ".hidden", ".hidden/", "", "", ".hidden" },
    { "/p/.hidden", ".hidden", "/p/.hidden/", ".hidden", "/p/", "/p/.hidden" },
    { "a.b.c", "a.b.c", "a.b.c/", ".c", "a.b", "a.b.c" },
    { "name.", "name.", "name./", ".", "name", "name." },
    // Backslashes are ordinary characters on a device.
    { "a\\b.TXT", "a\\b.TXT", "a\\b.TXT/", ".txt", "a\\b", "a\\b.TXT" },
};
} // namespace

TEST (PathStrings, TableOfTypicalPaths)
{
    for (const auto& c : pathCases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (getFileNameFromPath (c.input), juce::String (c.fileName));
        EXPECT_EQ (ensureTrailingSlash (c.input), juce::String (c.withTrailingSlash));
        EXPECT_EQ (getLowerCaseExtension (c.input), juce::String (c.lowerCaseExtension));
        EXPECT_EQ (removeExtension (c.input), juce::String (c.withoutExtension));
        EXPECT_EQ (removeTrailingSlash (c.input), juce::String (c.withoutTrailingSlash));
    }
}

TEST (PathStrings, PositionsCountCharactersNotBytes)
{
    // Each \xc3 pair is one character in two bytes, so the last slash is character 6 but byte 7. A
    // helper that mixed the two counts would cut the name in the wrong place.
    const auto path = juce::String (juce::CharPointer_UTF8 ("/B\xc3\xa4nke/S\xc3\xb6und.AIFF"));
    EXPECT_EQ (getFileNameFromPath (path), juce::String (juce::CharPointer_UTF8 ("S\xc3\xb6und.AIFF")));
    EXPECT_EQ (getLowerCaseExtension (path), juce::String (juce::CharPointer_UTF8 (".aiff")));
    EXPECT_EQ (removeExtension (path), juce::String (juce::CharPointer_UTF8 ("/B\xc3\xa4nke/S\xc3\xb6und")));
    EXPECT_EQ (removeTrailingSlash (path + "/"), path);
}
