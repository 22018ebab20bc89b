// The drop overlay: what it says when a drop is and is not supported, and where.
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/panels/file_drop_overlay_component.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using ferrin::testing::recordPainting;

// Used in both directions: the unsupported state has to draw exactly this text, and the supported
// state must not draw it at all.
const juce::String unsupportedText ("Files not supported by device");

// Matches part of a run, so a text is also found when it is drawn inside a longer one. The tests
// use it to show that a text is absent.
bool anyRunContains (const RecordingGraphicsContext& recording, const juce::String& text)
{
    for (const auto& run : recording.textRuns())
        if (run.text.contains (text))
            return true;

    return false;
}

using FileDropOverlay = LookAndFeelTest;

TEST_F (FileDropOverlay, StartsWithItsDefaultTextsAndUnsupported)
{
    FileDropOverlayComponent overlay;
    EXPECT_EQ (overlay.headline, "drop files here");
    EXPECT_EQ (overlay.subText, "Including subfolders");
    // A new overlay starts out refusing, so a test of the supported look has to set the flag
    // before it paints.
    EXPECT_FALSE (overlay.supported);

    overlay.setText ("3 files");
    EXPECT_EQ (overlay.headline, "3 files");
}

TEST_F (FileDropOverlay, UnsupportedShowsItsOwnTextWhateverTheHeadline)
{
    // The default headline, a replaced one and an empty one must all give the same picture,
    // because the unsupported state ignores the headline.
    for (const auto* headline : { "drop files here", "12 files", "" })
    {
        SCOPED_TRACE (headline);
        FileDropOverlayComponent overlay;
        overlay.setText (headline);
        overlay.setSize (300, 200);
        const auto recording = recordPainting (overlay);

        const auto fills = recording->fills();
        // The order of the fills matters: the opaque base comes first and the red tint second. The
        // tint's alpha is 0x66, or 102 of 255, so the base shows through at about 60 percent.
        ASSERT_GE (fills.size(), 2u);
        EXPECT_EQ (fills[0].colour, juce::Colour (0xff1e1e1e));
        EXPECT_EQ (fills[1].colour, juce::Colour (0x66d20000));
        EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (0.0f, 0.0f, 300.0f, 200.0f));

        const auto runs = recording->textRuns();
        // Exactly one run means that neither the headline nor the sub text is drawn along with the
        // refusal.
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, unsupportedText);
        EXPECT_EQ (runs[0].colour, juce::Colours::black);
        EXPECT_EQ (runs[0].font.getTypefaceName(), "Grotesk Text 65");
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 14.0f);
        // The centre of 300 x 200 is (150, 100). The text may be off by one pixel across and two
        // down.
        EXPECT_NEAR (runs[0].bounds.getCentreX(), 150.0f, 1.0f);
        EXPECT_NEAR (runs[0].bounds.getCentreY(), 100.0f, 2.0f);
        EXPECT_FALSE (anyRunContains (*recording, "Including"));
    }
}

TEST_F (FileDropOverlay, SupportedShowsTheHeadlineCentredAndTheSubTextAtTheTopOfTheBottomStrip)
{
    struct Case
    {
        int width, height;
        float subTextTop; // the strip's top: 50 pixels from the bottom, or the whole overlay under 50
    };

    // The strip's top is the height less 50, held at 0: 200 gives 150, 50 gives 0, and 40 and 20
    // would give -10 and -30 without the limit.
    const Case cases[] { { 300, 200, 150.0f }, { 300, 50, 0.0f }, { 300, 40, 0.0f }, { 300, 20, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        FileDropOverlayComponent overlay;
        overlay.supported = true;
        overlay.setText ("2 files");
        overlay.setSize (c.width, c.height);
        const auto recording = recordPainting (overlay);

        const auto fills = recording->fills();
        ASSERT_FALSE (fills.empty());
        // In the supported state the first fill is white with alpha 0x4c, 76 of 255 or about 30
        // percent, and not the opaque base of the unsupported state.
        EXPECT_EQ (fills[0].colour, juce::Colour (0x4cffffff));

        const auto headline = recording->findTextRun ("2 files");
        // Has to stop the test when the run is missing, since the optional is read through on the
        // next lines.
        ASSERT_TRUE (headline.has_value());
        EXPECT_FLOAT_EQ (headline->font.getHeight(), 14.0f);
        EXPECT_EQ (headline->colour, juce::Colours::black);
        EXPECT_NEAR (headline->bounds.getCentreX(), c.width / 2.0f, 1.0f);
        // The headline is centred in the whole overlay and not in the space above the strip. At
        // height 20 its centre is 10 while the sub text starts at 0, so the two may share rows:
        // the positions are fixed, not a gap between them.
        EXPECT_NEAR (headline->bounds.getCentreY(), c.height / 2.0f, 2.0f);

        const auto subText = recording->findTextRun ("Including subfolders");
        ASSERT_TRUE (subText.has_value());
        EXPECT_EQ (subText->font.getTypefaceName(), "Grotesk Text 65");
        EXPECT_FLOAT_EQ (subText->font.getHeight(), 12.0f);
        EXPECT_NEAR (subText->bounds.getCentreX(), c.width / 2.0f, 1.0f);
        EXPECT_NEAR (subText->bounds.getY(), c.subTextTop, 1.0f);
        EXPECT_FALSE (anyRunContains (*recording, unsupportedText));
    }
}

TEST_F (FileDropOverlay, TextsAreNeverSqueezed)
{
    // Each state draws different texts, so both have to be tried at a width of 60, which is too
    // narrow for them.
    for (const auto supported : { true, false })
    {
        SCOPED_TRACE (supported);
        FileDropOverlayComponent overlay;
        overlay.supported = supported;
        overlay.setText ("A headline far too long for this narrow overlay");
        overlay.setSize (60, 80);

        const auto runs = recordPainting (overlay)->textRuns();
        // Without a run the loop below would pass with nothing checked.
        ASSERT_FALSE (runs.empty());

        // A horizontal scale of 1 means the glyphs keep their natural width. How a long text is
        // made to fit otherwise, by wrapping or shortening, is left open.
        for (const auto& run : runs)
            EXPECT_FLOAT_EQ (run.font.getHorizontalScale(), 1.0f) << run.text;
    }
}
} // namespace
