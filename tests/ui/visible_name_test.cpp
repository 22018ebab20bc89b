/*
 * Checks visibleName against a table of raw names and the text shown for them, both read as UTF-8.
 */
#include <gtest/gtest.h>

#include "ui/visible_name.h"

namespace
{
TEST (VisibleName, ControlCharactersBecomePicturesAndOnlySpacesBecomeBoxes)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };
    // Byte 0x0a becomes U+240A, its value plus 0x2400, while 0x7f becomes U+2421. The literal
    // before "b" is split because the hex escape would otherwise swallow that letter.
    const Case cases[] = {
        { "", "" },
        { "Kick 01.wav", "Kick 01.wav" },
        { "a\nb", "a\xe2\x90\x8a"
                  "b" },
        { "\x01\x1f", "\xe2\x90\x81\xe2\x90\x9f" },
        { "x\x7f", "x\xe2\x90\xa1" },
        { " ", "\xe2\x90\xa3" },
        { "  .wav", "  .wav" },
        { "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (visibleName (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.shown)) << c.name;
}
} // namespace
