/*
 * Paints device icons off screen and judges them by their pixels. Known product types must give a
 * picture of the expected proportions, and unknown ones an icon that exists but leaves its area
 * transparent. The pictures are also gathered on one sheet and saved as a snapshot for the eye.
 */
#include "explorers/device_icons.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/snapshot_folder.h"

#include <gtest/gtest.h>

namespace
{
using ferrin::testing::LookAndFeelTest;

class DeviceIconsTest : public LookAndFeelTest
{
};

// The drawn area of an icon fitted into a wide box: its height fills the box, its width follows the
// picture's proportions.
float drawnAspect (SvgIcon& icon)
{
    // At 6:1 the box is wider than the widest listed picture, about 4.9:1, so the height is what
    // limits the drawing. An icon that draws nothing gives 0, which also avoids a division by
    // zero.
    icon.setSize (600, 100);
    const auto image = ferrin::testing::paintComponent (icon);
    const auto drawn = ferrin::testing::boundsOfNonBackground (image, juce::Colours::transparentBlack);
    return drawn.isEmpty() ? 0.0f : static_cast<float> (drawn.getWidth()) / static_cast<float> (drawn.getHeight());
}

TEST_F (DeviceIconsTest, EveryListedModelHasAPictureOfItsProportions)
{
    struct Case
    {
        int productType;
        float viewWidth, viewHeight;
    };
    const std::vector<Case> cases {
        { 2, 489.1f, 283.5f },
        { 17, 489.1f, 283.5f },
        { 8, 489.1f, 283.5f },
        { 20, 489.1f, 283.5f },
        { 11, 344.976f, 283.465f },
        { 27, 344.976f, 283.465f },
        { 14, 344.982f, 283.465f },
        { 24, 344.982f, 283.465f },
        { 30, 1396.49f, 283.465f },
        { 33, 345.0f, 284.0f },
        { 36, 345.0f, 283.5f },
        { 39, 345.0f, 283.5f },
        { 42, 345.0f, 283.5f },
        { 46, 425.336f, 283.465f },
        { 47, 425.336f, 283.465f },
    };

    // Sixteen cells of 180 x 110: fifteen listed models and one unknown type. A longer list needs
    // a larger sheet.
    juce::Image sheet (juce::Image::ARGB, 4 * 180, 4 * 110, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1e1e1e));
    int cell = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.productType);
        auto icon = makeDeviceIcon (c.productType);
        ASSERT_NE (icon, nullptr);
        EXPECT_TRUE (icon->hasPicture());
        // Pictures fill their view box edge to edge but for a margin of a few units.
        const auto aspect = c.viewWidth / c.viewHeight;
        // The tolerance grows with the proportions: 489.1 / 283.5 is about 1.73 and may be off by
        // about 0.07.
        EXPECT_NEAR (drawnAspect (*icon), aspect, aspect * 0.04f);

        icon->setSize (170, 100);
        // Cells fill row by row: cell 5 is column 1 of row 1 and is drawn at 185, 115.
        g.drawImageAt (ferrin::testing::paintComponent (*icon), (cell % 4) * 180 + 5, (cell / 4) * 110 + 5);
        ++cell;
    }
    // Takes the last cell, which stays plain background because an unknown type draws nothing.
    auto unknown = makeDeviceIcon (5);
    unknown->setSize (170, 100);
    g.drawImageAt (ferrin::testing::paintComponent (*unknown), (cell % 4) * 180 + 5, (cell / 4) * 110 + 5);
    ferrin::testing::saveSnapshot (sheet, "device-pictures");

    // The two pocket models are drawn apart.
    auto one = makeDeviceIcon (46), two = makeDeviceIcon (47);
    one->setSize (170, 100);
    two->setSize (170, 100);
    const auto a = ferrin::testing::paintComponent (*one), b = ferrin::testing::paintComponent (*two);
    // Both models have the same proportions, so the check above cannot tell them apart. The pixels
    // are compared until the first difference.
    bool differ = false;
    for (int y = 0; y < 100 && ! differ; ++y)
        for (int x = 0; x < 170 && ! differ; ++x)
            differ = a.getPixelAt (x, y) != b.getPixelAt (x, y);
    EXPECT_TRUE (differ);
}

TEST_F (DeviceIconsTest, UnknownProductTypesAndMissingDataGiveAnIconThatDrawsNothing)
{
    for (const int productType : { 0, 5, 22, 45, 48, -1, 255 })
    {
        SCOPED_TRACE (productType);
        auto icon = makeDeviceIcon (productType);
        // Even an unknown type gives an icon object, so a caller can size and paint it without a
        // null check.
        ASSERT_NE (icon, nullptr);
        EXPECT_FALSE (icon->hasPicture());
        icon->setSize (100, 60);
        EXPECT_TRUE (ferrin::testing::isUniform (ferrin::testing::paintComponent (*icon), { 0, 0, 100, 60 }, juce::Colours::transparentBlack));
    }
    // Both calls below pass a length of 0, once with no data and once with a valid pointer;
    // neither may give a picture.
    const char notSvg[] = "<svg";
    EXPECT_FALSE (makeSvgIcon (nullptr, 0)->hasPicture());
    EXPECT_FALSE (makeSvgIcon (notSvg, 0)->hasPicture());
}
} // namespace
