/*
 * Checks that an icon scales a picture to fit and centres it, and that data which is no image
 * leaves it blank without failing.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/svg_icon.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

using SvgIconDrawing = LookAndFeelTest;

TEST_F (SvgIconDrawing, AnSvgIsScaledIntoTheIconCentred)
{
    const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>");
    SvgIcon icon (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
    icon.setSize (40, 20);

    ASSERT_TRUE (icon.hasPicture());
    const auto fills = recordPainting (icon)->fills();
    ASSERT_FALSE (fills.empty());
    // The scale is the smaller of 40 / 10 and 20 / 10, so the square becomes 20 by 20 and starts
    // at (40 - 20) / 2 = 10.
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (10.0f, 0.0f, 20.0f, 20.0f));
}

TEST_F (SvgIconDrawing, DataThatIsNoImageDrawsNothing)
{
    const char garbage[] = "\x01\x02 this is not an image \xff\xfe";
    SvgIcon icon (garbage, sizeof (garbage));
    // Null data of size 0 is accepted by the constructor and has to paint nothing as well.
    SvgIcon empty (nullptr, 0);
    icon.setSize (40, 20);
    empty.setSize (40, 20);

    EXPECT_FALSE (icon.hasPicture());
    EXPECT_TRUE (recordPainting (icon)->operations().empty());
    EXPECT_TRUE (recordPainting (empty)->operations().empty());
}
} // namespace
