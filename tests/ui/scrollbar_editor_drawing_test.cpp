// Scroll bars, text editors and the file browser under LookAndFeelNorvane.
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;
using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

class ScrollbarEditorDrawing : public LookAndFeelTest
{
};

// The look-and-feel is called directly with a fixed thumb start of 40 and size of 60, so neither a
// real scroll range nor a real mouse is needed.
TEST_F (ScrollbarEditorDrawing, ThumbIsDarkenedAndBrightensUnderTheMouse)
{
    juce::ScrollBar bar (true);
    bar.setSize (6, 200);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour::fromRGBA (240, 240, 240, 0x90));
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff101010));

    // The grey 240 comes out as 133 at rest and as 157 under the mouse, still darker than the
    // colour that was set. The alpha 0x90 passes through unchanged.
    for (const auto& [mouseOver, channel] : { std::pair { false, 133 }, std::pair { true, 157 } })
    {
        SCOPED_TRACE (mouseOver);
        RecordingGraphicsContext context (bar.getLocalBounds());
        juce::Graphics g (context);
        lookAndFeel().drawScrollbar (g, bar, 0, 0, 6, 200, true, 40, 60, mouseOver, true);

        const auto fills = context.fills();
        // The background has to come first, or it would cover the thumb.
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_EQ (fills[0].colour, juce::Colour (0xff101010));
        EXPECT_EQ (fills[1].colour, juce::Colour::fromRGBA ((juce::uint8) channel, (juce::uint8) channel, (juce::uint8) channel, 0x90));
        EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (0, 40, 6, 60));
    }

    juce::ScrollBar horizontal (false);
    horizontal.setSize (200, 6);
    RecordingGraphicsContext context (horizontal.getLocalBounds());
    juce::Graphics g (context);
    lookAndFeel().drawScrollbar (g, horizontal, 0, 0, 200, 6, false, 40, 60, false, false);
    // The thumb is the last fill. For a horizontal bar the start 40 and size 60 run along x, where
    // the vertical bar above has them along y.
    EXPECT_EQ (context.fills().back().bounds, juce::Rectangle<float> (40, 0, 60, 6));
    EXPECT_EQ (lookAndFeel().getDefaultScrollbarWidth(), 6);
}

// One editor goes through its states in turn, and each is undone or replaced before the next, so
// that a single cause explains each outline.
TEST_F (ScrollbarEditorDrawing, EditorOutlinesFollowFocusReadOnlyAndAlertWindows)
{
    juce::TextEditor editor, other;
    editor.setBounds (10, 10, 120, 24);
    other.setBounds (10, 40, 120, 24);
    // A component can take the keyboard focus only while it is showing, so both editors sit in a
    // real window.
    const ferrin::testing::DesktopWindow window ({ &editor, &other }, 200, 80);

    const auto outline = editor.findColour (juce::TextEditor::outlineColourId);
    const auto focusedOutline = editor.findColour (juce::TextEditor::focusedOutlineColourId);

    // Calls only the outline drawing, so the fills hold neither background nor text: four fills
    // are the four sides, and none means no outline.
    const auto outlineOf = [&] (juce::TextEditor& e) {
        RecordingGraphicsContext context (e.getLocalBounds());
        juce::Graphics g (context);
        lookAndFeel().drawTextEditorOutline (g, e.getWidth(), e.getHeight(), e);
        return context.fills();
    };

    // Focus goes to the other editor explicitly, since the first might otherwise have received it
    // when the window opened.
    ASSERT_TRUE (ferrin::testing::giveFocus (other));
    auto fills = outlineOf (editor);
    ASSERT_EQ (fills.size(), 4u);
    EXPECT_EQ (fills[0].colour, outline);

    ASSERT_TRUE (ferrin::testing::giveFocus (editor));
    fills = outlineOf (editor);
    ASSERT_EQ (fills.size(), 4u); // one pixel, not two
    EXPECT_EQ (fills[0].colour, focusedOutline);
    // The union of the four sides has to be the editor's whole area, so the focused outline runs
    // along the very edge.
    auto area = fills[0].bounds;
    for (const auto& f : fills)
        area = area.getUnion (f.bounds);
    EXPECT_EQ (area, editor.getLocalBounds().toFloat());

    // The test does not move the focus away here; being read-only is what brings the plain outline
    // colour back.
    editor.setReadOnly (true);
    fills = outlineOf (editor);
    ASSERT_EQ (fills.size(), 4u);
    EXPECT_EQ (fills[0].colour, outline);

    // Read-only is undone first, so the missing outline is due to the disabled state alone.
    editor.setReadOnly (false);
    editor.setEnabled (false);
    EXPECT_TRUE (outlineOf (editor).empty());

    // In an alert window: no outline whatever the focus, an underline in the background instead.
    juce::AlertWindow alert ("Name", "", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor ("name", "Kick");
    // The alert window creates and keeps the editor; the pointer is good only as long as the alert
    // lives.
    auto* inAlert = alert.getTextEditor ("name");
    ASSERT_NE (inAlert, nullptr);
    EXPECT_TRUE (outlineOf (*inAlert).empty());

    RecordingGraphicsContext context (inAlert->getLocalBounds());
    juce::Graphics g (context);
    lookAndFeel().fillTextEditorBackground (g, inAlert->getWidth(), inAlert->getHeight(), *inAlert);
    const auto background = context.fills();
    ASSERT_EQ (background.size(), 2u);
    EXPECT_EQ (background[0].colour, inAlert->findColour (juce::TextEditor::backgroundColourId));
    EXPECT_EQ (background[1].colour, inAlert->findColour (juce::TextEditor::outlineColourId));
    // The underline is the bottom row of pixels: one high, starting at height - 1, over the full
    // width.
    EXPECT_EQ (background[1].bounds, juce::Rectangle<float> (0.0f, (float) inAlert->getHeight() - 1.0f, (float) inAlert->getWidth(), 1.0f));
}

// The bounds that one layout gives the four controls, in the order in which the expected values
// are listed.
struct BrowserLayout
{
    juce::Rectangle<int> pathBox, upButton, fileNameBox, list;
};

// Lays out controls of its own in place of the browser's, so their bounds can be read directly.
// The order of the members matters: the filter and the scanner thread come before the objects that
// refer to them, and the contents before the list, so each is destroyed after its users.
class FileBrowserLayout : public LookAndFeelTest
{
protected:
    juce::ComboBox pathBox;
    juce::TextEditor fileNameBox;
    std::unique_ptr<juce::Button> upButton { lookAndFeel().createFileBrowserGoUpButton() };
    juce::WildcardFileFilter filter { "*", "*", "all" };
    juce::FileBrowserComponent browser { juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                         juce::File::getSpecialLocation (juce::File::tempDirectory), &filter, nullptr };
    juce::TimeSliceThread scanner { "scanner" }; // never started: the list stays empty
    juce::DirectoryContentsList contents { &filter, scanner };
    juce::FileListComponent list { contents }; // stands for the browser's own list

    BrowserLayout layout (int width, int height, juce::FilePreviewComponent* preview = nullptr)
    {
        // The layout takes its width and height from the browser, so the size has to be set first.
        browser.setSize (width, height);
        lookAndFeel().layoutFileBrowserComponent (browser, &list, preview, &pathBox, &fileNameBox, upButton.get());
        return { pathBox.getBounds(), upButton->getBounds(), fileNameBox.getBounds(), list.getBounds() };
    }
};

TEST_F (FileBrowserLayout, RowsAndInsetsForSeveralSizes)
{
    struct Case
    {
        int width, height;
        BrowserLayout expected;
    };

    // Traced for 500 x 400: insets of 20 at the sides and 5 above and below leave x 20 to 480. The
    // path box gives up 50 of these 460 and ends at 430; the button starts 6 further on, at 436,
    // and ends at 480. The file name box is indented by another 20 and starts at 395 - 22 = 373.
    // The list keeps 10 clear of both rows, from 27 + 10 = 37 to 363, so it is 326 high.
    const Case cases[] {
        { 500, 400, { { 20, 5, 410, 22 }, { 436, 5, 44, 22 }, { 40, 373, 440, 22 }, { 20, 37, 460, 326 } } },
        { 300, 100, { { 20, 5, 210, 22 }, { 236, 5, 44, 22 }, { 40, 73, 240, 22 }, { 20, 37, 260, 26 } } },
        // Smaller than the insets: the inner area is empty, the path box keeps no width and the
        // go-up button, 6 right of where the path box would end, moves out at the left.
        { 30, 8, { { 20, 5, 0, 0 }, { -24, 5, 44, 0 }, { 20, 5, 0, 0 }, { 20, 15, 0, 0 } } },
        { 50, 30, { { 20, 5, 0, 20 }, { -14, 5, 44, 20 }, { 30, 25, 0, 0 }, { 20, 35, 10, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto actual = layout (c.width, c.height);
        EXPECT_EQ (actual.pathBox, c.expected.pathBox);
        EXPECT_EQ (actual.upButton, c.expected.upButton);
        EXPECT_EQ (actual.fileNameBox, c.expected.fileNameBox);
        EXPECT_EQ (actual.list, c.expected.list);
    }
}

// A third of the inner width 460 is 153, rounded down, which leaves the list 307. The preview
// fills the height between the two rows, 27 to 373, without the gaps of 10 that the list keeps.
TEST_F (FileBrowserLayout, PreviewTakesTheRightThird)
{
    juce::ImagePreviewComponent preview;
    const auto actual = layout (500, 400, &preview);
    EXPECT_EQ (preview.getBounds(), juce::Rectangle<int> (20 + 460 - 153, 27, 153, 346));
    EXPECT_EQ (actual.list, juce::Rectangle<int> (20, 37, 460 - 153, 326));
}

TEST_F (FileBrowserLayout, MenuColoursAreRestoredAtEveryLayout)
{
    const auto& scheme = lookAndFeel().colourScheme;

    // Colours set on the controls themselves normally win over the look-and-feel's. The layout has
    // to overwrite them, not just leave the defaults alone.
    pathBox.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    pathBox.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    fileNameBox.setColour (juce::TextEditor::textColourId, juce::Colours::red);
    layout (400, 300);

    EXPECT_EQ (pathBox.findColour (juce::ComboBox::backgroundColourId), scheme.getUIColour (UIColour::menuBackground));
    EXPECT_EQ (pathBox.findColour (juce::ComboBox::textColourId), scheme.getUIColour (UIColour::menuText));
    EXPECT_EQ (pathBox.findColour (juce::ComboBox::arrowColourId), scheme.getUIColour (UIColour::menuText));
    EXPECT_EQ (fileNameBox.findColour (juce::TextEditor::backgroundColourId), scheme.getUIColour (UIColour::menuBackground));
    EXPECT_EQ (fileNameBox.findColour (juce::TextEditor::textColourId), scheme.getUIColour (UIColour::menuText));
}

TEST_F (FileBrowserLayout, GoUpButtonAndRowColours)
{
    // The factory returns a plain Button, so the cast is what checks the type behind it.
    auto* drawableUp = dynamic_cast<juce::DrawableButton*> (upButton.get());
    ASSERT_NE (drawableUp, nullptr);
    EXPECT_EQ (upButton->getName(), "up");
    if (drawableUp != nullptr)
        EXPECT_EQ (drawableUp->getStyle(), juce::DrawableButton::ImageOnButtonBackground);

    const auto& scheme = lookAndFeel().colourScheme;
    juce::Image icon;

    // Drawing a row also sets the text colour on the list component, which is what is read back.
    // The selected row is drawn first, so the unselected one has to put the menu colour back.
    for (const auto selected : { true, false })
    {
        RecordingGraphicsContext context ({ 0, 0, 300, 20 });
        juce::Graphics g (context);
        lookAndFeel().drawFileBrowserRow (g, 300, 20, {}, "kick.wav", &icon, "1 KB", "today", false, selected, 0, list);
        EXPECT_EQ (list.findColour (juce::DirectoryContentsDisplayComponent::textColourId),
                   scheme.getUIColour (selected ? UIColour::highlightedText : UIColour::menuText));
        EXPECT_TRUE (context.findTextRun ("kick.wav").has_value());
    }

    // A chooser's row draws a name's newline and tab as escapes, not as pictures the faces lack.
    RecordingGraphicsContext context ({ 0, 0, 300, 20 });
    juce::Graphics g (context);
    // The name holds a real newline and a real tab, while the text looked for holds a backslash
    // and a letter for each.
    lookAndFeel().drawFileBrowserRow (g, 300, 20, {}, "two\nlines\tkick", &icon, "1 KB", "today", false, false, 0, list);
    EXPECT_TRUE (context.findTextRun ("two\\nlines\\tkick").has_value());
}

TEST_F (FileBrowserLayout, RealBrowserIsLaidOutByTheLookAndFeel)
{
    // Here the browser's own resizing has to lead to the look-and-feel's layout; the fixture's
    // separate controls take no part.
    browser.setSize (500, 400);
    // The browser keeps its button to itself, so it is found by "up", the name the look-and-feel
    // gives it.
    const auto* goUp = [&]() -> juce::Component* {
        for (auto* child : browser.getChildren())
            if (child->getName() == "up")
                return child;
        return nullptr;
    }();
    ASSERT_NE (goUp, nullptr);
    // The same rectangle as in the 500 x 400 row of the table above.
    EXPECT_EQ (goUp->getBounds(), juce::Rectangle<int> (436, 5, 44, 22));
}
} // namespace
