/*
 * Runs UTF-8 names through visibleName and compares the results with the expected text.
 */
#include <gtest/gtest.h>

#include "base/visible_name.h"

namespace
{
TEST (VisibleName, ControlCharactersBecomeEscapesAndOnlySpacesBecomeBoxes)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };
    // Spaces become boxes when nothing else is in the name: " " changes, "  .wav" does not.
    // Multi-byte UTF-8 letters pass through unescaped.
    const Case cases[] = {
        { "", "" },
        { "Kick 01.wav", "Kick 01.wav" },
        { "a\nb", "a\\nb" },
        { "a\tb\r", "a\\tb\\r" },
        { "\x01\x1f", "\\x01\\x1F" },
        { "x\x7f", "x\\x7F" },
        { " ", "\xe2\x90\xa3" },
        { "  .wav", "  .wav" },
        { "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (visibleName (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.shown)) << c.name;
}
} // namespace
