// Alert windows under LookAndFeelNorvane: the drawing of the box and the geometry of the window,
// also of message boxes shown through JUCE's own calls.
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/snapshot_folder.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;
using Icon = juce::MessageBoxIconType;

// Checks alert boxes in three ways: by the drawing operations a recording context captures, by
// window and button bounds compared with those of LookAndFeel_V2, and by the pixels of a painted
// window. The first way calls drawAlertBox directly with a prepared text layout, so box size and
// text area are set by the test. The second builds a reference window from the same title,
// message, icon and buttons and expects a fixed offset from it. The third finds icon and text by
// colour, which also covers windows laid out by JUCE alone.
struct DrawnBox
{
    juce::Rectangle<float> icon; // bounds of the first path filled after the background
    juce::Rectangle<float> text; // bounds of the first text run
};

class AlertWindowDrawing : public LookAndFeelTest
{
protected:
    // Draws a box with a one-word message laid out with the given justification.
    DrawnBox draw (juce::AlertWindow& alert, juce::Rectangle<int> textArea, juce::Justification justification)
    {
        juce::AttributedString message;
        message.append ("Message", juce::Font (16.0f), juce::Colours::white);
        message.setJustification (justification);
        juce::TextLayout layout;
        // The justification travels inside the layout, which is how the top and bottom cases reach
        // drawAlertBox. The width of 200 leaves room for the single word on one line.
        layout.createLayout (message, 200.0f);

        RecordingGraphicsContext context (alert.getLocalBounds());
        juce::Graphics g (context);
        lookAndFeel().drawAlertBox (g, alert, textArea, layout);

        DrawnBox drawn;
        const auto paths = context.operationsOfKind (Kind::fillPath);

        // The outline and the background come first; an icon is the third path.
        if (paths.size() > 2)
            drawn.icon = paths[2].bounds;

        // Without a text run the rectangle stays empty, just as the icon does when fewer than
        // three paths are filled; the case without an icon relies on that.
        if (const auto runs = context.textRuns(); ! runs.empty())
            drawn.text = runs.front().bounds;

        return drawn;
    }
};

TEST_F (AlertWindowDrawing, IconAndTextPlacesFollowTheBoxAndItsContent)
{
    struct Case
    {
        const char* name;
        Icon icon;
        int buttons;
        int height;
        juce::Rectangle<float> iconBounds;
        float textX;
    };

    // The icon lies whole inside the box, in the 80 pixels JUCE's layout keeps beside the text,
    // and the text starts after that room.
    const Case cases[] {
        { "info, one button", Icon::InfoIcon, 1, 150, { 10.0f, 10.0f, 80.0f, 80.0f }, 100.0f },
        { "question, three buttons", Icon::QuestionIcon, 3, 150, { 10.0f, 10.0f, 80.0f, 80.0f }, 100.0f },
        { "a low box", Icon::InfoIcon, 1, 80, { 10.0f, 10.0f, 58.0f, 58.0f }, 100.0f },
        { "no icon", Icon::NoIcon, 1, 150, {}, 1.0f },
    };

    // In the low box the icon is 58 pixels, 22 less than the height of 80, while boxes of 150 have
    // room for the full 80. Without an icon the text moves from x 100 to x 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AlertWindow alert ("Title", "Message", c.icon);

        for (int i = 0; i < c.buttons; ++i)
            alert.addButton ("B" + juce::String (i), i);

        // The size is set after the buttons because addButton lays the window out again and would
        // replace it.
        alert.setSize (300, c.height);
        const juce::Rectangle<int> textArea (10, 10, 280, 40);

        const auto topLeft = draw (alert, textArea, juce::Justification::topLeft);
        EXPECT_EQ (topLeft.icon, c.iconBounds);
        EXPECT_NEAR (topLeft.text.getX(), c.textX, 0.5f);
        EXPECT_NEAR (topLeft.text.getY(), 30.0f, 0.5f);

        // The text area is the box's height less 40 for the buttons and 20.
        const auto bottom = draw (alert, textArea, juce::Justification::bottomLeft);
        // For a height of 150 the text must end at 30 + 88 = 118, for a height of 80 at 30 + 18 =
        // 48. The extra 2 taken off is one pixel of outline on each side.
        EXPECT_NEAR (bottom.text.getBottom(), 30.0f + (float) (c.height - 2 - 40 - 20), 1.0f);
    }
}

TEST_F (AlertWindowDrawing, WarningIconIsARoundedTriangleInsideTheBox)
{
    juce::AlertWindow alert ("Title", "Message", Icon::WarningIcon);
    alert.addButton ("OK", 0);
    alert.setSize (300, 150);

    RecordingGraphicsContext context (alert.getLocalBounds());
    juce::Graphics g (context);
    // An empty layout is enough here, since only the paths are looked at.
    juce::TextLayout layout;
    lookAndFeel().drawAlertBox (g, alert, { 10, 10, 280, 40 }, layout);

    const auto paths = context.operationsOfKind (Kind::fillPath);
    // Stops the test before index 2 is read from a shorter list.
    ASSERT_GE (paths.size(), 3u);
    EXPECT_EQ (paths[2].colour, juce::Colour (0x66ff2a00));
    EXPECT_TRUE (juce::Rectangle<float> (10.0f, 10.0f, 80.0f, 80.0f).contains (paths[2].bounds));
    // The triangle has to stand on the lower edge of the icon area, 10 + 80 = 90, and be more than
    // 70 of its 80 pixels wide, so a shrunken shape would not pass.
    EXPECT_FLOAT_EQ (paths[2].bounds.getBottom(), 90.0f);
    EXPECT_GT (paths[2].bounds.getWidth(), 70.0f);
    // The same 40 that the text area of the box leaves free for the buttons.
    EXPECT_EQ (lookAndFeel().getAlertWindowButtonHeight(), 40);
}

// The window JUCE's LookAndFeel_V2 would create, for comparison.
std::unique_ptr<juce::AlertWindow> defaultLayout (LookAndFeelNorvane& lookAndFeel, const juce::String& title,
                                                  const juce::String& message, Icon icon, juce::StringArray buttons)
{
    // The qualified name calls the base class version directly, past the virtual override under
    // test. Indexing a StringArray beyond its end gives an empty string, so one or two buttons
    // work too; the count tells JUCE how many to add. The caller owns the new window, hence the
    // unique_ptr.
    return std::unique_ptr<juce::AlertWindow> (lookAndFeel.juce::LookAndFeel_V2::createAlertWindow (
        title, message, buttons[0], buttons[1], buttons[2], icon, buttons.size(), nullptr));
}

std::vector<juce::Rectangle<int>> buttonBounds (juce::AlertWindow& alert)
{
    std::vector<juce::Rectangle<int>> bounds;

    // Other children are skipped. The rectangles come in child order, so two windows compare equal
    // only if their buttons were added in the same order.
    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            bounds.push_back (child->getBounds());

    return bounds;
}

// Larger by 50 around the same centre, the buttons moved by (25, 40).
::testing::AssertionResult enlarged (juce::AlertWindow& alert, juce::AlertWindow& reference)
{
    // Expanding by 25 on each side adds 50 to width and height and moves the origin by (-25, -25).
    // Button bounds are relative to that origin, so a shift of (25, 40) keeps a button at the same
    // x on the screen and puts it 15 pixels lower.
    std::vector<juce::Rectangle<int>> expected { reference.getBounds().expanded (25) };
    for (const auto& button : buttonBounds (reference))
        expected.push_back (button.translated (25, 40));
    std::vector<juce::Rectangle<int>> actual { alert.getBounds() };
    for (const auto& button : buttonBounds (alert))
        actual.push_back (button);

    // Comparing whole vectors also catches a missing or additional button.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "window, then buttons:";
    for (const auto& r : actual)
        failure << " " << r.toString();
    failure << "; expected:";
    for (const auto& r : expected)
        failure << " " << r.toString();
    return failure;
}

TEST_F (AlertWindowDrawing, CreatedWindowIsLargerAroundTheSameCentre)
{
    const juce::StringArray buttons { "Yes", "No", "Cancel" };
    // createAlertWindow hands over a raw pointer, which the unique_ptr must take to free the
    // window at the end of the test.
    std::unique_ptr<juce::AlertWindow> alert (
        lookAndFeel().createAlertWindow ("Title", "Save changes?", buttons[0], buttons[1], buttons[2], Icon::QuestionIcon, 3, nullptr));
    const auto reference = defaultLayout (lookAndFeel(), "Title", "Save changes?", Icon::QuestionIcon, buttons);

    EXPECT_TRUE (enlarged (*alert, *reference));

    // JUCE lays the window out again when its look-and-feel changes: the enlargement stays.
    alert->sendLookAndFeelChange();
    EXPECT_TRUE (enlarged (*alert, *reference));
}

TEST_F (AlertWindowDrawing, MessageBoxesShownThroughJuceKeepTheGeometry)
{
    struct Case
    {
        Icon icon;
        juce::StringArray buttons;
    };

    const Case cases[] {
        { Icon::WarningIcon, { "OK" } },
        { Icon::InfoIcon, { "OK" } },
        { Icon::QuestionIcon, { "OK", "Cancel" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.icon);
        auto options = juce::MessageBoxOptions().withIconType (c.icon).withTitle ("Ferrin").withMessage ("The device has gone.");

        // withButton returns a changed copy, so the result has to be assigned back.
        for (const auto& button : c.buttons)
            options = options.withButton (button);

        const auto reference = defaultLayout (lookAndFeel(), "Ferrin", "The device has gone.", c.icon, c.buttons);

        // The callback writes to this local by reference, so the iteration must not end before it
        // has run; the last wait sees to that. The start value of -1 cannot be mistaken for the 1
        // passed on dismissal.
        int result = -1;
        juce::AlertWindow::showAsync (options, [&result] (int r) { result = r; });

        juce::AlertWindow* shown = nullptr;
        // showAsync returns before the window is up, so messages are run until a modal alert
        // window is showing. The cast gives null for no modal component or one of another type,
        // and the wait goes on.
        ASSERT_TRUE (ferrin::testing::pumpUntil ([&] {
            shown = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return shown != nullptr && shown->isShowing();
        }));

        EXPECT_TRUE (enlarged (*shown, *reference));
        shown->sendLookAndFeelChange();
        EXPECT_TRUE (enlarged (*shown, *reference));

        // The window may be deleted once it is dismissed, so shown must not be used from here on.
        // Waiting until no component is modal keeps the next case from picking up this window.
        shown->exitModalState (1);
        ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return result == 1 && juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }
}

// Where the box drew its icon and its text, read from the pixels of the painted window.
struct PaintedAlert
{
    juce::Rectangle<int> box;  // inside the outline
    juce::Rectangle<int> icon; // the icon's colour over the background
    juce::Rectangle<int> text; // text-coloured pixels above the buttons
};

// Finds the icon and the text by colour. The icon is drawn with alpha 0x66, about 40 percent, so
// the colour to look for is that blend over the background and not the icon colour itself.
PaintedAlert paintAlert (juce::AlertWindow& alert, const juce::String& snapshotName)
{
    const auto image = ferrin::testing::paintComponent (alert);
    ferrin::testing::saveSnapshot (image, snapshotName);

    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    const auto iconColour = background.overlaidWith (juce::Colour (0xff00b0b9).withAlpha ((juce::uint8) 0x66));
    // Starts at the full height, so a window without buttons is searched down to its bottom edge.
    auto buttonsTop = alert.getHeight();
    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            buttonsTop = std::min (buttonsTop, child->getY());

    const auto textColour = alert.findColour (juce::AlertWindow::textColourId);
    // Button labels may have the text colour too and would stretch the bounds. The cut starts at
    // (0, 0), so positions found in it are window positions without conversion.
    const auto aboveButtons = image.getClippedImage ({ 0, 0, image.getWidth(), buttonsTop });
    return { alert.getLocalBounds().reduced (1), ferrin::testing::boundsOfColour (image, iconColour, 2),
             ferrin::testing::boundsOfColour (aboveButtons, textColour, 40) };
}

// The "Remove files?" question of the device table, as the program shows it, and the message
// boxes JUCE builds through the look-and-feel: the message ends well inside the box, the icon is
// whole and the text starts after it.
TEST_F (AlertWindowDrawing, MessageAndIconLieWholeInsideTheBox)
{
    struct Case
    {
        const char* name;
        Icon icon;
        juce::String message;
        bool enlarged;
    };

    const Case cases[] {
        { "question", Icon::QuestionIcon, "Are you sure you want to delete this file?", false },
        { "longer question", Icon::QuestionIcon, "Are you sure you want to delete this directory and all files contained in it?", false },
        { "enlarged question", Icon::QuestionIcon, "Are you sure you want to delete these files?", true },
        { "no icon", Icon::NoIcon, "Are you sure you want to delete this file?", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AlertWindow> alert;

        // Only createAlertWindow applies the enlargement. A window built by its constructor has
        // JUCE's own layout, so the drawing has to fit both sizes.
        if (c.enlarged)
        {
            alert.reset (lookAndFeel().createAlertWindow ("Remove files?", c.message, "OK", "Cancel", {}, c.icon, 2, nullptr));
        }
        else
        {
            alert = std::make_unique<juce::AlertWindow> ("Remove files?", c.message, c.icon);
            alert->addButton ("OK", 1);
            alert->addButton ("Cancel", 2);
        }

        const auto painted = paintAlert (*alert, juce::String ("alert-") + juce::String (c.name).replace (" ", "-"));
        // An empty rectangle would pass the check of the right edge without any text having been
        // found.
        ASSERT_FALSE (painted.text.isEmpty());
        EXPECT_LE (painted.text.getRight(), painted.box.getRight() - 8) << "the message ends inside the box";
        EXPECT_GE (painted.text.getX(), painted.box.getX() + 8);

        if (c.icon == Icon::NoIcon)
        {
            EXPECT_TRUE (painted.icon.isEmpty());
            // There is no icon edge to compare the text with, so the remaining checks are left
            // out.
            continue;
        }

        ASSERT_FALSE (painted.icon.isEmpty());
        EXPECT_TRUE (painted.box.reduced (1).contains (painted.icon)) << painted.icon.toString();
        // A circle cut off at one side would have unequal width and height; 2 pixels are allowed
        // for its soft edge.
        EXPECT_NEAR (painted.icon.getWidth(), painted.icon.getHeight(), 2) << "a whole circle";
        EXPECT_GT (painted.text.getX(), painted.icon.getRight()) << "the text starts after the icon";
    }
}
} // namespace
