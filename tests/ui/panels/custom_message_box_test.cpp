// The message box: its parts, layout and drawing, and a message that does not fit.
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/panels/custom_message_box.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;

// Both the child components' colours and the recorded fills are compared with these two values, so
// a change to the palette has to be made here as well. The message's outline is expected in the
// background colour, so the editor shows no frame of its own.
const juce::Colour boxBackground (0xff2b2b2b), boxForeground (0xff646464);

// Turns 14 points into JUCE's font height through the metrics of the typeface in the given font.
// The result can differ between typefaces, so each caller passes the font under test and not a
// plain 14.
float pointHeight14 (const juce::Font& font)
{
    return font.withPointHeight (14.0f).getHeight();
}

using CustomMessageBoxTest = LookAndFeelTest;

TEST_F (CustomMessageBoxTest, TitleAndMessageAreSetUpInTheDarkStyle)
{
    CustomMessageBox box ("Shared samples", "Some samples are used by other projects.");
    auto& title = box.getTitle();
    auto& message = box.getMessage();

    EXPECT_EQ (title.getText(), "Shared samples");
    EXPECT_EQ (title.getFont().getTypefaceName(), "Grotesk Text 65");
    EXPECT_TRUE (title.getFont().isBold());
    EXPECT_FLOAT_EQ (title.getFont().getHeight(), pointHeight14 (title.getFont()));
    EXPECT_EQ (title.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (title.findColour (0x200110e), boxForeground);
    EXPECT_TRUE (title.isVisible());

    EXPECT_EQ (message.getText(), "Some samples are used by other projects.");
    EXPECT_EQ (message.getFont().getTypefaceName(), "Grotesk Text 55");
    EXPECT_FALSE (message.getFont().isBold());
    EXPECT_FLOAT_EQ (message.getFont().getHeight(), pointHeight14 (message.getFont()));
    EXPECT_EQ (message.findColour (juce::TextEditor::backgroundColourId), boxBackground);
    EXPECT_EQ (message.findColour (juce::TextEditor::textColourId), boxForeground);
    EXPECT_EQ (message.findColour (juce::TextEditor::outlineColourId), boxBackground);
    EXPECT_EQ (message.getLeftIndent(), 0);
    EXPECT_EQ (message.getTopIndent(), 0);
    EXPECT_EQ (message.getBorder(), juce::BorderSize<int> (0));
    EXPECT_TRUE (message.isMultiLine());
    EXPECT_TRUE (message.isReadOnly());
    EXPECT_FALSE (message.areScrollbarsShown());
    EXPECT_FALSE (message.isEnabled());
    EXPECT_EQ (message.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (message.isVisible());
    // The constructor gives the box no size. Its owner has to call setSize, as the layout and
    // painting tests below do, before the parts get any room.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int>());
}

TEST_F (CustomMessageBoxTest, LayoutWithAndWithoutATitle)
{
    struct Case
    {
        // An empty title is a case of its own: the title row goes away and its bounds are the
        // empty rectangle at the origin.
        const char* title;
        int width, height;
        juce::Rectangle<int> titleBounds, messageBounds;
    };

    // The margins are 20 pixels at the sides and 11 above and below. At 300 x 100 that leaves 260
    // x 78: the title takes 16 rows and the message the other 62, from y 27, or all 78 without a
    // title. At height 30 only 8 rows are left, which the title takes, and the message gets none.
    // At 30 x 10 both differences would be negative and are held at 0.
    const Case cases[] {
        { "Title", 300, 100, { 20, 11, 260, 16 }, { 20, 27, 260, 62 } },
        { "", 300, 100, {}, { 20, 11, 260, 78 } },
        { "Title", 300, 30, { 20, 11, 260, 8 }, { 20, 19, 260, 0 } },
        { "Title", 30, 10, { 20, 11, 0, 0 }, { 20, 11, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " " + juce::String (c.width) + " x " + juce::String (c.height));
        CustomMessageBox box (c.title, "Message");
        box.setSize (c.width, c.height);
        EXPECT_EQ (box.getTitle().getBounds(), c.titleBounds);
        EXPECT_EQ (box.getMessage().getBounds(), c.messageBounds);
    }
}

TEST_F (CustomMessageBoxTest, PaintsTheBackgroundAndAOnePixelOutline)
{
    CustomMessageBox box ("Title", "Message");
    box.setSize (300, 100);

    RecordingGraphicsContext recording (box.getLocalBounds());
    juce::Graphics g (recording);
    // Calling paint directly leaves the child components out, so the recording holds the box's own
    // drawing and no text or editor fills.
    box.paint (g);

    const auto fills = recording.fills();
    // One background and four edge strips. This has to stop the test on failure, because fills[0]
    // is read next.
    ASSERT_EQ (fills.size(), 5u);
    EXPECT_EQ (fills[0].colour, boxBackground);
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0.0f, 0.0f, 300.0f, 100.0f));

    juce::Rectangle<float> outline;

    // Starts at 1 to pass over the background. Collecting the strips into a union leaves open the
    // order in which the edges are drawn and which strip owns the corners.
    for (size_t i = 1; i < fills.size(); ++i)
    {
        EXPECT_EQ (fills[i].colour, boxForeground);
        EXPECT_TRUE (fills[i].bounds.getWidth() == 1.0f || fills[i].bounds.getHeight() == 1.0f);
        outline = outline.isEmpty() ? fills[i].bounds : outline.getUnion (fills[i].bounds);
    }

    // Together the strips span exactly the box, so the outline runs along the inside of all four
    // sides and nothing of it falls outside.
    EXPECT_EQ (outline, juce::Rectangle<float> (0.0f, 0.0f, 300.0f, 100.0f));
}

TEST_F (CustomMessageBoxTest, ALongMessageIsCutAtTheBottomNotScrolled)
{
    juce::String longMessage;

    for (int i = 0; i < 40; ++i)
        longMessage << "Line " << i << " of a message far longer than its box. ";

    CustomMessageBox box ("Title", longMessage);
    box.setSize (300, 100);
    auto& message = box.getMessage();
    // The precondition of the whole test: if the text fitted into the 62 rows of the message, the
    // checks below would hold without showing anything about cutting.
    ASSERT_GT (message.getTextHeight(), message.getHeight());

    // The editor keeps its start in view: there is text just under the title, and under the
    // message area, inside the outline, there is only background.
    const auto image = ferrin::testing::paintComponent (box);
    // Counts what is not background: the area's pixels less those that match the background
    // colour.
    const auto textPixels = [&] (juce::Rectangle<int> area) {
        return area.getWidth() * area.getHeight() - ferrin::testing::countPixels (image, area, boxBackground, 2);
    };

    // The first 12 rows of the message area, which starts at y 27. If the editor had moved to the
    // end of its text, the start would no longer be what is in view.
    EXPECT_GT (textPixels ({ 20, 27, 260, 12 }), 20);
    // The message ends at 27 + 62 = 89. This strip covers y 89 to 98 and x 1 to 298, which leaves
    // out the one-pixel outline, so a single stray text pixel makes the count non-zero.
    EXPECT_EQ (textPixels ({ 1, 89, 298, 10 }), 0);

    // It takes no input that could scroll it: no focus, no scroll bars, no clicks.
    EXPECT_FALSE (message.isEnabled());
    EXPECT_FALSE (message.areScrollbarsShown());
}
} // namespace
