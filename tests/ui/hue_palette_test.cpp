/*
 * Compares the eighteen palettes with a written-out table, then tests the two ways to look one up
 * by hue: in a table passed in, and through a component. Both lookups hand back a reference into
 * the table they read, so several checks compare addresses, which tells the right table from an
 * equal copy. A hue outside 0 to 17 leads to the transparent last entry. The component tests go
 * through the look-and-feel that is in force for the component, and attach and detach others to
 * change the source.
 */
#include "testing/ui/look_and_feel_test.h"
#include "ui/hue_palette.h"

#include <climits>

namespace
{
using ferrin::testing::LookAndFeelTest;

::testing::AssertionResult samePalette (const HuePalette& actual, const HuePalette& expected)
{
    // The comparison is exact and includes alpha, so an opaque black never passes for the
    // transparent entry.
    if (actual.bright == expected.bright && actual.mid == expected.mid && actual.dark == expected.dark && actual.darkest == expected.darkest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "{ " << actual.bright << ", " << actual.mid << ", " << actual.dark << ", " << actual.darkest
                                         << " }, expected { " << expected.bright << ", " << expected.mid << ", " << expected.dark << ", "
                                         << expected.darkest << " }";
}

TEST (HuePalettes, AllEighteenInHueOrder)
{
    // A row's position is its hue. The last row, 17, is the one that out-of-range hues share.
    const HuePalette expected[] {
        { 0xffdf575e, 0xff8c4d5d, 0xff65282f, 0xff382729 },
        { 0xfffb8469, 0xff956455, 0xff64423a, 0xff362a27 },
        { 0xffeb9f6a, 0xff957a52, 0xff655236, 0xff3a332a },
        { 0xffffff6a, 0xff979656, 0xff666538, 0xff3d3d2e },
        { 0xff93fe7b, 0xff6e8d68, 0xff476540, 0xff303b2e },
        { 0xff2dbc95, 0xff538a79, 0xff296251, 0xff263732 },
        { 0xff4dbde8, 0xff5c7d87, 0xff375868, 0xff273336 },
        { 0xff9a85cd, 0xff6c6abc, 0xff49415a, 0xff2a2734 },
        { 0xffca95f3, 0xff856e91, 0xff564865, 0xff2d2633 },
        { 0xfff0f0f0, 0xff646464, 0xff2b2b2b, 0xff1e1e1e },
        { 0xff96b7b2, 0xff96b7b2, 0xff424f4d, 0xff262a29 },
        { 0xffd6ab8b, 0xffd6ab8b, 0xff594b40, 0xff2d2825 },
        { 0xffc4b4c4, 0xffc4b4c4, 0xff534a53, 0xff302d30 },
        { 0xffc87474, 0xffc87474, 0xff553636, 0xff2c2222 },
        { 0xff6c869e, 0xff6c869e, 0xff3a4952, 0xff282d30 },
        { 0xfff0f0f0, 0xff646464, 0xff505050, 0xff1e1e1e },
        { 0xffc87474, 0xffc87474, 0xff553636, 0xff242424 },
        { 0x00000000, 0x00000000, 0x00000000, 0x00000000 },
    };
    const auto palettes = makeHuePalettes();
    // Stops the test here on a wrong size, since the loop below indexes the table up to 17.
    ASSERT_EQ (palettes.size(), 18u);

    for (int hue = 0; hue < 18; ++hue)
    {
        EXPECT_TRUE (samePalette (palettes[(size_t) hue], expected[hue])) << "hue " << hue;
        EXPECT_TRUE (samePalette (huePaletteFor (palettes, hue), expected[hue])) << "hue " << hue;
    }
}

TEST (HuePalettes, HuesOutOfRangeAreTransparent)
{
    const auto palettes = makeHuePalettes();

    // 17 is the last valid index and 18 the first beyond it; the two INT limits would expose
    // arithmetic that overflows before the range check.
    for (int hue : { 17, 18, 19, 1000, INT_MAX, -1, -17, INT_MIN })
    {
        const auto& palette = huePaletteFor (palettes, hue);
        EXPECT_EQ (&palette, &palettes[17]) << "hue " << hue;
        EXPECT_TRUE (samePalette (palette, { 0, 0, 0, 0 })) << "hue " << hue;
    }
}

TEST (HuePalettes, HueNineIsTheGreyOfTheColourScheme)
{
    using Role = juce::LookAndFeel_V4::ColourScheme::UIColour;
    // Copies the entry, because the temporary table is gone after this statement.
    const auto grey = makeHuePalettes()[9];
    const auto scheme = LookAndFeelNorvane::makeDefaultColourScheme();
    EXPECT_EQ (grey.bright, scheme.getUIColour (Role::defaultText).getARGB());
    EXPECT_EQ (grey.mid, scheme.getUIColour (Role::outline).getARGB());
    EXPECT_EQ (grey.dark, scheme.getUIColour (Role::menuBackground).getARGB());
    EXPECT_EQ (grey.darkest, scheme.getUIColour (Role::widgetBackground).getARGB());
}

class ComponentHuePalettes : public LookAndFeelTest
{
};

TEST_F (ComponentHuePalettes, AComponentReadsThePalettesOfItsLookAndFeel)
{
    juce::Component component;
    EXPECT_EQ (&huePaletteFor (component, 5), &lookAndFeel().huePalettes[5]);
    EXPECT_EQ (&huePaletteFor (component, -3), &lookAndFeel().huePalettes[17]);

    LookAndFeelNorvane own;
    component.setLookAndFeel (&own);
    EXPECT_EQ (&huePaletteFor (component, 5), &own.huePalettes[5]);
    // The component lets go first: own was declared later, so it is destroyed earlier, and JUCE
    // asserts if a look-and-feel dies while still in use.
    component.setLookAndFeel (nullptr);
}

TEST_F (ComponentHuePalettes, AnotherLookAndFeelStillGetsTheProgramsPalettes)
{
    juce::LookAndFeel_V4 plain;
    juce::Component component;
    component.setLookAndFeel (&plain);
    // Compared by value, since plain has no palette table whose address could be expected.
    EXPECT_TRUE (samePalette (huePaletteFor (component, 6), makeHuePalettes()[6])) << "hue " << 6;
    EXPECT_TRUE (samePalette (huePaletteFor (component, 99), { 0, 0, 0, 0 })) << "hue " << 99;
    component.setLookAndFeel (nullptr);
}
} // namespace
