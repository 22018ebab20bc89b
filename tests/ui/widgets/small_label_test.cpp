/*
 * Checks a small label's font, text inset and frame, and what it leaves out while its editor is
 * open. The fixture gives background, text and outline different colours, so a recorded colour
 * tells which part was drawn. Most tests record the whole component; the editing test calls the
 * label's paint() alone, because the editor is a child and would add its own drawing.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/small_label.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using ferrin::testing::recordPainting;

// The label's own painting, without its editor's.
std::unique_ptr<RecordingGraphicsContext> recordLabelOnly (SmallLabel& label)
{
    auto recording = std::make_unique<RecordingGraphicsContext> (label.getLocalBounds());
    // Graphics draws through a reference to the recording, so the recording is created first and
    // outlives it.
    juce::Graphics g (*recording);
    label.paint (g);
    return recording;
}

const juce::Colour background (0xff203040), text (0xffd0e0f0), outline (0xff805030);

class SmallLabelDrawing : public LookAndFeelTest
{
protected:
    SmallLabelDrawing()
    {
        label.setSize (100, 40);
        label.setColour (SmallLabel::backgroundColourId, background);
        label.setColour (SmallLabel::textColourId, text);
        label.setColour (juce::Label::outlineColourId, outline);
    }

    // The frame's colours: the fills one pixel wide or high along the edges.
    static std::vector<juce::Colour> outlineColours (const RecordingGraphicsContext& recording)
    {
        std::vector<juce::Colour> colours;

        // The background fill is 100 by 40 and fails both comparisons, which leaves the four thin
        // edges of the frame.
        for (const auto& op : recording.fills())
            if (op.bounds.getWidth() <= 1.0f || op.bounds.getHeight() <= 1.0f)
                colours.push_back (op.colour);

        return colours;
    }

    SmallLabel label { "Name" };
};

TEST_F (SmallLabelDrawing, ConstructionTakesTheBaseHeightAndNoBorder)
{
    EXPECT_EQ (label.getFont().getTypefaceName(), "Grotesk Text 55");
    // Setting the height to 1 first wipes out the label's own height. The check can then pass only
    // if that height equals the base height taken as points and converted for this typeface.
    EXPECT_FLOAT_EQ (label.getFont().withHeight (1.0f).withPointHeight (lookAndFeel().baseFontHeight).getHeight(),
                     label.getFont().getHeight());
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
    // A scale of 1 keeps JUCE from squeezing long text to make it fit.
    EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    // Not being opaque makes JUCE paint whatever lies behind the label first.
    EXPECT_FALSE (label.isOpaque());
}

TEST_F (SmallLabelDrawing, TextIsDrawnTwiceTheBorderIn)
{
    label.setBorderSize (juce::BorderSize<int> (4));
    label.setJustificationType (juce::Justification::topLeft);

    const auto recording = recordPainting (label);
    EXPECT_EQ (recording->fills().front().colour, background);
    const auto run = recording->findTextRun ("Name");
    ASSERT_TRUE (run.has_value());
    // The border of 4 is applied twice, 4 + 4 = 8, from the left and from the top.
    EXPECT_FLOAT_EQ (run->bounds.getX(), 8.0f);
    EXPECT_NEAR (run->bounds.getY(), 8.0f, 0.5f);
    EXPECT_EQ (run->colour, text);
    ASSERT_EQ (outlineColours (*recording).size(), 4u);
    for (const auto colour : outlineColours (*recording))
        EXPECT_EQ (colour, outline);
}

TEST_F (SmallLabelDrawing, ADisabledLabelDrawsAtHalfAlpha)
{
    // The local parent is destroyed before the fixture's label; a JUCE component detaches its
    // children in its destructor without deleting them.
    juce::Component parent;
    parent.addAndMakeVisible (label);
    parent.setEnabled (false);

    const auto recording = recordPainting (label);
    EXPECT_EQ (recording->findTextRun ("Name")->colour, text.withMultipliedAlpha (0.5f));
    for (const auto colour : outlineColours (*recording))
        EXPECT_EQ (colour, outline.withMultipliedAlpha (0.5f));
}

TEST_F (SmallLabelDrawing, WhileEditingOnlyTheOutlineIsDrawnInTheBackgroundWhenDisabled)
{
    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    auto recording = recordLabelOnly (label);
    EXPECT_FALSE (recording->findTextRun ("Name").has_value()) << "the editor shows the text";
    auto outlines = outlineColours (*recording);
    ASSERT_EQ (outlines.size(), 4u);
    EXPECT_EQ (outlines[0], outline);

    label.setEnabled (false);
    // Disabling must leave the editor open, otherwise the next recording would show the ordinary
    // painting instead of the editing one.
    ASSERT_TRUE (label.isBeingEdited());
    recording = recordLabelOnly (label);
    outlines = outlineColours (*recording);
    ASSERT_EQ (outlines.size(), 4u);
    // When disabled during editing, the frame takes the full background colour, not the
    // half-transparent outline used outside editing.
    for (const auto colour : outlines)
        EXPECT_EQ (colour, background);
}

TEST_F (SmallLabelDrawing, UnderAnotherLookAndFeelItPaintsNothing)
{
    juce::LookAndFeel_V4 other;
    label.setLookAndFeel (&other);
    EXPECT_TRUE (recordPainting (label)->operations().empty());
    // Detached here because the local look-and-feel goes away before the label does.
    label.setLookAndFeel (nullptr);
}
} // namespace
