/*
 * Checks the functions that turn a job's numbers, names and end points into what a queue cell
 * shows. The tests share no state; the larger ones loop over a local table of cases and print the
 * inputs when one fails.
 */
#include <gtest/gtest.h>

#include "explorers/queue_cell_texts.h"
#include "jobs/locurl.h"
#include "ui/icon_glyphs.h"

namespace T = QueueCellTexts;

TEST (QueueCellTexts, SizesSpeedsAndTimes)
{
    EXPECT_EQ (T::size (0), "");
    EXPECT_EQ (T::size (500), "500 bytes");
    // The ull suffix keeps the product, 3221225472, in 64 bits; as plain int it would pass
    // 2147483647 and overflow.
    EXPECT_EQ (T::size (3ull * 1024 * 1024 * 1024), "3.0 GB");
    EXPECT_EQ (T::speed (0.0f), "0.00 MiB/s");
    EXPECT_EQ (T::speed (1048576.0f), "1.00 MiB/s");
    EXPECT_EQ (T::timeTaken (2.5f), "2.50 s");

    struct Case
    {
        float speed, left;
        const char* text;
    };
    // 125.5 s splits into 2 * 60 + 5.5, while exactly 60 s still shows as seconds. Speed only
    // decides whether a time is shown: 30 s left reads the same at 1000 and at 0.02 B/s, but 0.01
    // or less on either side gives a dash.
    const Case cases[] = {
        { 1000.0f, 125.5f, "2 m 5.50 s" },
        { 1000.0f, 30.0f, "30.00 s" },
        { 1000.0f, 60.0f, "60.00 s" },
        { 1000.0f, 0.01f, "-" },
        { 1000.0f, 0.0f, "-" },
        { 0.0f, 30.0f, "-" },
        { 0.01f, 30.0f, "-" },
        { 0.02f, 30.0f, "30.00 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (T::timeLeft (c.speed, c.left), c.text) << c.speed << " B/s, " << c.left << " s left";
}

TEST (QueueCellTexts, NamesAndExtensions)
{
    EXPECT_EQ (T::fileName ("Bass 01.pt-snd"), "Bass 01.pt-pst");
    EXPECT_EQ (T::fileName ("kick.wav"), "kick.wav");
    EXPECT_EQ (T::fileName ("a.b.pt-snd"), "a.b.pt-pst");

    struct Case
    {
        const char* name;
        const char* withoutExtension;
    };
    // The cut is at the last dot, so ".hidden" leaves nothing and a name without a dot stays
    // whole.
    const Case cases[] = { { "kick.wav", "kick" }, { "a.b.wav", "a.b" }, { ".hidden", "" }, { "plain", "plain" }, { "", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (T::nameWithoutExtension (c.name), c.withoutExtension) << c.name;
}

TEST (QueueCellTexts, DirectionGlyphFollowsTheComputerSide)
{
    constexpr int computer = LocurlLocation::computer;
    struct Case
    {
        int source, destination;
        juce::juce_wchar glyph;
    };
    // What counts is whether exactly one end is the computer; two different devices, 5 and 6, get
    // the same minus as equal ends.
    const Case cases[] = {
        { computer, 5, IconGlyphs::upload },
        { 5, computer, IconGlyphs::download },
        { 5, 5, IconGlyphs::minus },
        { 5, 6, IconGlyphs::minus },
        { computer, computer, IconGlyphs::minus },
        { computer, 0, IconGlyphs::upload },
        { 0, computer, IconGlyphs::download },
    };
    for (const auto& c : cases)
        EXPECT_EQ (T::directionGlyph (c.source, c.destination), c.glyph) << c.source << " -> " << c.destination;
}
