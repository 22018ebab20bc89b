// Popup menus, the menu bar, JUCE's combo box, the popup-menu background and the corner resizer
// under LookAndFeelNorvane.
#include "testing/message_pump.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/typeface_names.h"

#include <cmath>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

const juce::Colour band (0xff646464), white (0xfff0f0f0), grey (0xffa0a0a0);

// Draws into a context that records operations, so the tests read colours, bounds and fonts
// instead of pixels.
class MenuDrawing : public LookAndFeelTest
{
protected:
    struct ItemState
    {
        // The cases below fill these by position, so the order matters. Active starts as true,
        // which makes an empty {} a plain, enabled item.
        bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    };

    // The returned recording outlives the Graphics that drew into it. Areas should lie within its
    // 400 x 100 pixels.
    std::unique_ptr<RecordingGraphicsContext> drawItem (juce::Rectangle<int> area, ItemState state,
                                                        const juce::String& text = "Rename", const juce::String& shortcut = {})
    {
        auto context = std::make_unique<RecordingGraphicsContext> (juce::Rectangle<int> (0, 0, 400, 100));
        juce::Graphics g (*context);
        // The two null pointers stand for no icon and no text colour of the item's own, so the
        // colour comes from the look-and-feel.
        lookAndFeel().drawPopupMenuItem (g, area, state.separator, state.active, state.highlighted, state.ticked,
                                         state.subMenu, text, shortcut, nullptr, nullptr);
        return context;
    }
};

// Two independent rules: the band needs an item that is both highlighted and active, while the
// tick alone picks white text and the text75 face, even on an inactive item.
TEST_F (MenuDrawing, ItemStatesShowInTheTextAndTheBand)
{
    struct Case
    {
        const char* name;
        ItemState state;
        bool hasBand;
        juce::Colour text;
        const char* face;
    };

    const Case cases[] {
        { "ticked, inactive", { false, false, false, true, false }, false, white, TypefaceNames::text75 },
        { "ticked, highlighted", { false, true, true, true, false }, true, white, TypefaceNames::text75 },
        { "highlighted, active", { false, true, true, false, false }, true, grey, TypefaceNames::text55 },
        { "highlighted, inactive", { false, false, true, false, false }, false, grey, TypefaceNames::text55 },
        { "plain", {}, false, grey, TypefaceNames::text55 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The area starts at y = 10, not 0, so a band drawn without the item's offset would fail.
        // Inset by one pixel, (0, 10, 200, 24) becomes (1, 11, 198, 22).
        const auto recording = drawItem ({ 0, 10, 200, 24 }, c.state);
        const auto fills = recording->operationsOfKind (Kind::fillRect);

        if (c.hasBand)
        {
            ASSERT_FALSE (fills.empty());
            EXPECT_EQ (fills[0].colour, band);
            EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (1.0f, 11.0f, 198.0f, 22.0f));
        }
        else
        {
            // Without a band no rectangle is filled at all, so the menu's own background shows
            // through.
            EXPECT_TRUE (fills.empty());
        }

        const auto text = recording->findTextRun ("Rename");
        ASSERT_TRUE (text.has_value());
        EXPECT_EQ (text->colour, c.text);
        EXPECT_EQ (text->font.getTypefaceName(), c.face);
        EXPECT_FLOAT_EQ (text->font.getHeight(), 12.0f);
    }
}

TEST_F (MenuDrawing, NarrowItemsAreIndentedByATwentiethOfTheirWidth)
{
    // Text starts after the one-pixel inset, the indent and 3 more.
    const std::pair<int, float> cases[] { { 60, 1 + 3 + 3 }, { 80, 1 + 4 + 3 }, { 100, 1 + 5 + 3 }, { 300, 1 + 5 + 3 } };

    // A twentieth of 60 is 3 and of 80 is 4. At 100 the indent reaches its limit of 5, so an item
    // 300 wide has its text at 9 as well, not at 1 + 15 + 3 = 19.
    for (const auto& [width, textX] : cases)
    {
        SCOPED_TRACE (width);
        const auto text = drawItem ({ 0, 0, width, 24 }, {}, "Go")->findTextRun ("Go");
        ASSERT_TRUE (text.has_value());
        EXPECT_NEAR (text->bounds.getX(), textX, 0.5f);
    }
}

TEST_F (MenuDrawing, SeparatorIsAFaintLineAcrossTheMiddle)
{
    ItemState separator;
    separator.separator = true;
    const auto fills = drawItem ({ 0, 20, 100, 10 }, separator)->fills();
    ASSERT_EQ (fills.size(), 1u);
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (5.0f, 24.0f, 90.0f, 1.0f)); // roundToInt (4.5) is 4
    // 0x4c is 76 of 255, an opacity of about 0.3.
    EXPECT_EQ (fills[0].colour.getAlpha(), 0x4c);
}

TEST_F (MenuDrawing, SubMenuArrowAndShortcutSitAtTheRight)
{
    ItemState state;
    state.subMenu = true;
    const auto recording = drawItem ({ 0, 0, 200, 24 }, state, "Open", "Ctrl+O");

    const auto paths = recording->operationsOfKind (Kind::fillPath);
    ASSERT_EQ (paths.size(), 1u);
    EXPECT_EQ (paths[0].colour, grey);
    // The item ends at 200 and its one-pixel inset at 199, so the arrow has to fit in the last 19
    // pixels before that.
    EXPECT_GT (paths[0].bounds.getX(), 180.0f);
    EXPECT_LT (paths[0].bounds.getRight(), 199.0f);

    // The name and the shortcut share font, colour and baseline, so they read as one run.
    const auto runs = recording->textRuns();
    // Hence the checks on the start and the end of the one run, with whatever lies between the two
    // left open.
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_TRUE (runs[0].text.startsWith ("Open"));
    EXPECT_TRUE (runs[0].text.endsWith ("Ctrl+O"));
    EXPECT_LT (runs[0].bounds.getRight(), paths[0].bounds.getX());
}

TEST_F (MenuDrawing, IdealItemSizesFollowTheStandardHeight)
{
    int width = 0, height = 0;

    // A separator has the fixed width 50 and a tenth of the standard height: 24 / 10 is 2 in whole
    // numbers. A standard height of 0 means none is given, and the height is then 10.
    lookAndFeel().getIdealPopupMenuItemSize ({}, true, 24, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 2);

    lookAndFeel().getIdealPopupMenuItemSize ({}, true, 0, width, height);
    EXPECT_EQ (height, 10);

    const auto font = lookAndFeel().getPopupMenuFont();
    lookAndFeel().getIdealPopupMenuItemSize ("Delete", false, 24, width, height);
    EXPECT_EQ (height, 24);
    // The text width is rounded up and twice the item's height is added: 2 x 24 = 48 here, 2 x 10
    // = 20 in the last case.
    EXPECT_EQ (width, (int) std::ceil (font.getStringWidthFloat ("Delete")) + 48);

    lookAndFeel().getIdealPopupMenuItemSize ("Delete", false, 0, width, height);
    // With no standard height the font decides: the item is 1.3 times as high as the font.
    EXPECT_EQ (height, juce::roundToInt (font.getHeight() * 1.3f));

    // A small standard height shrinks the font that measures the text.
    lookAndFeel().getIdealPopupMenuItemSize ("Delete", false, 10, width, height);
    EXPECT_EQ (height, 10);
    // The same 1.3 read backwards: an item 10 high has room for a font of 10 / 1.3, about 7.7. The
    // expected width must use that smaller font, or it comes out too large.
    EXPECT_EQ (width, (int) std::ceil (font.withHeight (10.0f / 1.3f).getStringWidthFloat ("Delete")) + 20);
}

TEST_F (MenuDrawing, MenuBarIsFlatAndADisabledOneDimsItsItems)
{
    juce::MenuBarComponent bar;
    bar.setSize (300, 24);

    {
        RecordingGraphicsContext context (bar.getLocalBounds());
        juce::Graphics g (context);
        lookAndFeel().drawMenuBarBackground (g, 300, 24, false, bar);
        const auto fills = context.fills();
        // One line at the top, one at the bottom and a single plain fill between them: 1 + 22 + 1
        // = 24, with no row painted twice, which would show since the colour is translucent.
        ASSERT_EQ (fills.size(), 3u);
        const auto colour = bar.findColour (juce::TextButton::buttonColourId).withAlpha (0.4f);
        EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0, 0, 300, 1));
        EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (0, 23, 300, 1));
        EXPECT_EQ (fills[0].colour, colour.contrasting (0.15f));
        EXPECT_EQ (fills[2].bounds, juce::Rectangle<float> (0, 1, 300, 22));
        EXPECT_EQ (fills[2].colour, colour);
    }

    // Only the open state varies. The item is drawn as not under the pointer, although the pointer
    // is over the bar.
    const auto drawItem = [&] (bool open) {
        auto context = std::make_unique<RecordingGraphicsContext> (juce::Rectangle<int> (0, 0, 60, 24));
        juce::Graphics g (*context);
        lookAndFeel().drawMenuBarItem (g, 60, 24, 0, "File", false, open, true, bar);
        return context;
    };

    const auto open = drawItem (true);
    ASSERT_EQ (open->fills().size(), 1u + open->operationsOfKind (Kind::glyph).size() * 0);
    EXPECT_EQ (open->fills()[0].colour, bar.findColour (juce::TextButton::buttonOnColourId));
    EXPECT_EQ (open->findTextRun ("File")->colour, bar.findColour (juce::TextButton::textColourOnId));

    // Disabled wins over open: the same call as before now fills nothing and uses the closed
    // item's text colour at half its opacity.
    bar.setEnabled (false);
    const auto disabled = drawItem (true);
    EXPECT_TRUE (disabled->fills().empty());
    EXPECT_EQ (disabled->findTextRun ("File")->colour,
               bar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
}

TEST_F (MenuDrawing, ComboBoxArrowAndLabelFollowItsSize)
{
    juce::ComboBox box;
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2b2b2b)); // the table's is transparent
    box.addItem ("One", 1);
    box.setSelectedId (1);

    // The combo box gives no access to its text label, so it is looked up among the children by
    // type.
    const auto label = [&] {
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;
        // Every return in the lambda must deduce the same type, which a bare nullptr would not.
        return static_cast<juce::Label*> (nullptr);
    }();
    ASSERT_NE (label, nullptr);

    struct Case
    {
        int width, height, border;
    };

    // The first box is narrower than the 26 pixels reserved for the arrow, so there the arrow zone
    // is the whole width. It also has the smaller border.
    for (const auto& c : { Case { 20, 17, 4 }, Case { 120, 18, 7 }, Case { 120, 30, 7 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Resizing makes the box lay out its label through the look-and-feel, so this comes before
        // the label is checked.
        box.setSize (c.width, c.height);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, c.width - 12, c.height));
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (c.border));
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
        EXPECT_EQ (label->getFont().getTypefaceName(), TypefaceNames::text75);

        RecordingGraphicsContext context (box.getLocalBounds());
        juce::Graphics g (context);
        // The four zeros are the button's rectangle; the arrow is placed correctly without it,
        // from the width alone.
        lookAndFeel().drawComboBox (g, c.width, c.height, false, 0, 0, 0, 0, box);

        const auto fills = context.fills();
        ASSERT_GE (fills.size(), 5u);
        // Order counts: the background comes first and the button colour is painted after it.
        EXPECT_EQ (fills[0].colour, box.findColour (juce::ComboBox::backgroundColourId));
        EXPECT_EQ (fills[1].colour, box.findColour (juce::ComboBox::buttonColourId));

        // The arrow glyph centred in the rightmost min (width, 26) pixels.
        const auto glyphs = context.operationsOfKind (Kind::glyph);
        ASSERT_EQ (glyphs.size(), 1u);
        EXPECT_EQ (glyphs[0].glyph, 0xf107);
        const auto arrowWidth = juce::jmin (c.width, 26);
        // For a width of 20 the centre is 20 - 10 = 10; for 120 it is 120 - 13 = 107.
        EXPECT_NEAR (glyphs[0].bounds.getCentreX(), (float) (c.width - arrowWidth / 2.0f), 2.0f);
    }

    box.setEnabled (false);
    RecordingGraphicsContext context (box.getLocalBounds());
    juce::Graphics g (context);
    lookAndFeel().drawComboBox (g, box.getWidth(), box.getHeight(), true, 0, 0, 0, 0, box);
    // at() throws when no arrow was drawn, which fails the test instead of reading past the end.
    EXPECT_EQ (context.operationsOfKind (Kind::glyph).at (0).colour,
               box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (0.3f));
}

TEST_F (MenuDrawing, CornerResizerDrawsFourLines)
{
    RecordingGraphicsContext context ({ 0, 0, 20, 20 });
    juce::Graphics g (context);
    lookAndFeel().drawCornerResizer (g, 20, 20, true, true);

    const auto lines = context.fills();
    ASSERT_EQ (lines.size(), 4u);

    for (const auto& line : lines)
        EXPECT_EQ (line.colour, juce::Colour (0xff555555));

    // The first goes from (0, 21) to (21, 0), one pixel thick.
    const auto first = lines[0].bounds;
    // Half of the one-pixel thickness, turned by 45 degrees, reaches 0.5 / 1.414, about 0.35, past
    // each end along both axes. The tolerance covers the difference from 0.36.
    EXPECT_NEAR (first.getX(), 0.0f - 0.36f, 0.01f);
    EXPECT_NEAR (first.getRight(), 21.0f + 0.36f, 0.01f);
    EXPECT_NEAR (first.getBottom(), 21.0f + 0.36f, 0.01f);
}

TEST_F (MenuDrawing, PopupMenuBackgroundUsesTheLookAndFeelsColours)
{
    RecordingGraphicsContext context ({ 0, 0, 100, 50 });
    juce::Graphics g (context);
    lookAndFeel().drawPopupMenuBackground (g, 100, 50);

    const auto fills = context.fills();
    // The background and then the four sides of the frame, which have to come later to stay
    // visible.
    ASSERT_EQ (fills.size(), 5u);
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0, 0, 100, 50));
    EXPECT_EQ (fills[0].colour, juce::Colour (0xff303030));

    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ (fills[i].colour, juce::Colour (0x99a0a0a0));
        // A side is one pixel wide or one pixel high, depending on its direction.
        EXPECT_TRUE (fills[i].bounds.getWidth() == 1.0f || fills[i].bounds.getHeight() == 1.0f);
    }

    EXPECT_EQ (lookAndFeel().getPopupMenuBorderSize(), 1);
}

TEST_F (MenuDrawing, ShownPopupMenuStartsItsItemsOnePixelIn)
{
    juce::PopupMenu sub;
    sub.addItem (10, "Inner");

    juce::PopupMenu menu;
    menu.addItem (1, "Ticked", true, true);
    menu.addItem (2, "Disabled", false, false);
    menu.addSeparator();
    menu.addSubMenu ("More", sub);

    // Taken before the menu opens, so that its window can be recognised as the one added beyond
    // this count.
    const auto before = juce::Desktop::getInstance().getNumComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 200, 1, 1 }));

    juce::Component* window = nullptr;
    // The menu opens asynchronously, so messages are pumped until its window shows and holds the
    // four entries, the separator included.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] {
        auto& desktop = juce::Desktop::getInstance();
        window = desktop.getNumComponents() > before ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
        return window != nullptr && window->isShowing() && window->getNumChildComponents() >= 4;
    }));

    // JUCE 7 insets the items by the border at the top and the bottom; across, they span the
    // whole window and draw inside their own one-pixel inset, so the frame stays visible.
    const auto* first = window->getChildComponent (0);
    const auto* last = window->getChildComponent (window->getNumChildComponents() - 1);
    EXPECT_EQ (first->getY(), 1);
    EXPECT_EQ (last->getBottom(), window->getHeight() - 1);

    for (auto* item : window->getChildren())
        EXPECT_EQ (item->getX(), 0);

    // Closes the menu before the local objects go and before another test counts the desktop's
    // windows.
    juce::PopupMenu::dismissAllActiveMenus();
    // A dismissed menu window goes later: one of an earlier test may still have been counted.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() <= before; }));
}
} // namespace
