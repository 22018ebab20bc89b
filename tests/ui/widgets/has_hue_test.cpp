/*
 * Checks how a hue number is stored, turned into palette colours and handed down a component tree,
 * and how a product type is read from a device node. A hue travels from parent to child through
 * setHue and ends at a child that has none. Repaints are measured by a counter installed on each
 * tinted box.
 */
#include "state/identifiers.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/repaint_counter.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/has_hue.h"
#include "ui/widgets/product_type.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RepaintCounter;

class TintedBox : public juce::Component,
                  public HasHue
{
public:
    TintedBox()
    {
        // A component without an area has nothing to repaint, so the counter would stay still
        // without a size.
        setSize (10, 10);
        counter = &RepaintCounter::installOn (*this);
    }

    RepaintCounter* counter; // owned by the component
};

class PlainBox : public juce::Component
{
};

class HasHueTest : public LookAndFeelTest
{
};

TEST_F (HasHueTest, OutOfRangeHuesTakeTheTransparentPalette)
{
    // The values lie on both sides of the valid range, so neither a negative nor a large number
    // may be used as an index into the palettes.
    for (const auto outOfRange : { 18, -1, 1000, 25 })
    {
        ActionButton button ("Go");
        button.setHue (outOfRange);

        EXPECT_EQ (button.hue, outOfRange) << "the number is stored as it is";
        EXPECT_EQ (button.findColour (ActionButton::textOnColourId), juce::Colour (0x00000000)) << outOfRange;
    }

    ActionButton inRange ("Go");
    inRange.setHue (0);
    EXPECT_EQ (inRange.findColour (ActionButton::textOnColourId), juce::Colour (lookAndFeel().huePalettes[0].bright));
}

TEST_F (HasHueTest, TheHueReachesTintedChildrenButStopsAtAPlainOne)
{
    TintedBox outer, tintedChild, grandchildBehindPlain, grandchildBehindTinted;
    PlainBox plainChild;

    outer.addAndMakeVisible (tintedChild);
    outer.addAndMakeVisible (plainChild);
    plainChild.addAndMakeVisible (grandchildBehindPlain);
    tintedChild.addAndMakeVisible (grandchildBehindTinted);

    outer.setHue (4);

    EXPECT_EQ (outer.hue, 4);
    EXPECT_EQ (tintedChild.hue, 4);
    EXPECT_EQ (grandchildBehindTinted.hue, 4) << "a tinted child hands it on through its own setHue";
    // This box could take a hue, but its parent cannot pass one on, so it keeps the default.
    EXPECT_EQ (grandchildBehindPlain.hue, HasHue::defaultHue);
}

TEST_F (HasHueTest, SettingTheSameHueAgainRepaintsTheObjectAndItsTintedChildren)
{
    TintedBox outer, child;
    outer.addAndMakeVisible (child);
    outer.setVisible (true);
    outer.setHue (3);

    // The counts are taken after the first setHue, so an increase can come only from the repeated
    // call with the same number.
    const auto outerBefore = outer.counter->count;
    const auto childBefore = child.counter->count;
    outer.setHue (3);

    EXPECT_GT (outer.counter->count, outerBefore);
    EXPECT_GT (child.counter->count, childBefore);
}

TEST_F (HasHueTest, AHasHueThatIsNoComponentOnlyStoresTheNumber)
{
    HasHue plain;
    EXPECT_EQ (plain.hue, 9);
    plain.setHue (12);
    EXPECT_EQ (plain.hue, 12);
}

TEST (ProductType, IsTheDeviceNodesPropertyOrZero)
{
    juce::ValueTree device (IDs::DEVICE);
    EXPECT_EQ (getProductType (device), 0);

    device.setProperty (IDs::productType, 23, nullptr);
    EXPECT_EQ (getProductType (device), 23);

    // A text that is no number converts to 0, so it gives the same result as a missing property.
    device.setProperty (IDs::productType, "not a number", nullptr);
    EXPECT_EQ (getProductType (device), 0);
}
} // namespace
