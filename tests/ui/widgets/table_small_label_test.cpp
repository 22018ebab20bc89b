/*
 * Checks a table cell's label: its folder glyph, the clicks it lets through, the notices it sends
 * about its editor and the way it shows names with unprintable characters. Recordings are filtered
 * for glyphs, which include both the folder and the text, so the folder tests leave the label
 * without text. The name test compares getText(), the stored name, with textToDraw(), the form
 * that is painted.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/table_small_label.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;
using Kind = ferrin::testing::RecordingGraphicsContext::Kind;

using TableSmallLabelDrawing = LookAndFeelTest;

TEST_F (TableSmallLabelDrawing, TheFolderGlyphAreaNarrowsWithTheLabel)
{
    EXPECT_EQ (TableSmallLabel::folderIconArea (100, 18), juce::Rectangle<int> (5, 0, 15, 18));
    // The area starts 5 pixels in and is at most 15 wide, so a width of 12 leaves 12 - 5 = 7.
    EXPECT_EQ (TableSmallLabel::folderIconArea (12, 18).getWidth(), 7);

    // 5 - 5 leaves nothing, and for 3 and 0 the negative remainder is held at 0.
    for (const auto width : { 5, 3, 0 })
        EXPECT_EQ (TableSmallLabel::folderIconArea (width, 18).getWidth(), 0) << width;
}

TEST_F (TableSmallLabelDrawing, TheFolderGlyphIsDrawnInTheHuesBrightColour)
{
    TableSmallLabel label;
    label.setSize (100, 18);
    label.showFolderIcon = true;
    label.setHue (5);

    const auto glyphs = recordPainting (label)->operationsOfKind (Kind::glyph);
    ASSERT_EQ (glyphs.size(), 1u);
    EXPECT_EQ (glyphs[0].glyph, 0xf07b);
    EXPECT_EQ (glyphs[0].colour, juce::Colour (lookAndFeel().huePalettes[5].bright));
    // A lower bound is enough, since the glyph may sit anywhere inside its area, which begins at
    // 5.
    EXPECT_GE (glyphs[0].bounds.getX(), 5.0f);
    EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), 13.0f);

    label.showFolderIcon = false;
    EXPECT_TRUE (recordPainting (label)->operationsOfKind (Kind::glyph).empty());
}

TEST_F (TableSmallLabelDrawing, ANarrowLabelDrawsNoGlyphBeyondItsArea)
{
    TableSmallLabel label;
    label.showFolderIcon = true;

    label.setSize (12, 18);
    // Whether a glyph appears in these seven pixels is left open; if one does, it may not start
    // before the area.
    for (const auto& glyph : recordPainting (label)->operationsOfKind (Kind::glyph))
        EXPECT_GE (glyph.bounds.getX(), 5.0f);

    label.setSize (5, 18);
    EXPECT_TRUE (recordPainting (label)->operationsOfKind (Kind::glyph).empty());
}

TEST_F (TableSmallLabelDrawing, AnOutOfRangeHueMakesTheGlyphInvisible)
{
    TableSmallLabel label;
    label.setSize (100, 18);
    label.showFolderIcon = true;

    // Covers hues above and below the valid range. Leaving the glyph out or drawing it with zero
    // alpha both count as invisible.
    for (const auto hue : { 17, 18, -3 })
    {
        label.setHue (hue);
        for (const auto& glyph : recordPainting (label)->operationsOfKind (Kind::glyph))
            EXPECT_EQ (glyph.colour.getAlpha(), 0) << hue;
    }
}

TEST_F (TableSmallLabelDrawing, ClicksGoThroughToTheRowBeneath)
{
    TableSmallLabel label;
    bool self = true, children = true;
    label.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // Until a row is assigned the label holds -1, which is no valid row index.
    EXPECT_EQ (label.row, -1);
    EXPECT_EQ (label.hue, 9);
}

// The explorer tables let a label take clicks only while its editor is open: they must hear both.
TEST_F (TableSmallLabelDrawing, ListenersHearTheEditorOpenAndClose)
{
    struct Recorder : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override {}
        // The indent is read at the moment of the notice, so "shown 4" also proves that the editor
        // was set up before the listeners heard of it.
        void editorShown (juce::Label*, juce::TextEditor& editor) override { events.add ("shown " + juce::String (editor.getLeftIndent())); }
        void editorHidden (juce::Label*, juce::TextEditor&) override { events.add ("hidden"); }
        juce::StringArray events;
    } recorder;

    TableSmallLabel label;
    label.setSize (120, 21);
    label.setText ("kick.wav", juce::dontSendNotification);
    label.addListener (&recorder);
    // Both callbacks share this counter, so 2 means one opening and one closing.
    int callbacks = 0;
    label.onEditorShow = [&callbacks] { ++callbacks; };
    label.onEditorHide = [&callbacks] { ++callbacks; };

    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getCurrentTextEditor()->getTopIndent(), 3);
    // The true discards what the editor holds, so the label keeps its text.
    label.hideEditor (true);

    EXPECT_EQ (recorder.events, juce::StringArray ({ "shown 4", "hidden" }));
    EXPECT_EQ (callbacks, 2);
    label.removeListener (&recorder);
}
} // namespace

namespace
{
// A name is drawn on one line however it is made: control characters as the escapes a programmer
// types (the faces have no control pictures, which came out as filled boxes), a name of only spaces
// as open boxes, while the label keeps the name itself for renaming.
TEST_F (TableSmallLabelDrawing, NamesWithControlCharactersOrOnlySpacesAreDrawnVisiblyOnOneLine)
{
    struct Case
    {
        const char* name;
        const char* drawn;
    };
    // Newline, tab and return get their short escapes, other control characters two upper-case hex
    // digits, as 0x7f gives \x7F. Spaces are replaced only if the name has nothing else: " a b "
    // stays as it is because its letters can be seen.
    const Case cases[] = {
        { "kick\nsnare", "kick\\nsnare" },
        { "tab\there\r", "tab\\there\\r" },
        { "bell\x07 del\x7f", "bell\\x07 del\\x7F" },
        { "   ", "\xe2\x90\xa3\xe2\x90\xa3\xe2\x90\xa3" },
        { " a b ", " a b " },
    };
    TableSmallLabel label;
    // Room for two lines of text, as a table row has.
    label.setSize (200, 40);
    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        SCOPED_TRACE (c.name);
        label.showEntry (0, name, false);
        // The stored name must stay unescaped, or renaming would start from the escapes.
        EXPECT_EQ (label.getText(), name);
        EXPECT_EQ (label.textToDraw(), juce::String::fromUTF8 (c.drawn));

        const auto glyphs = recordPainting (label)->operationsOfKind (Kind::glyph);
        ASSERT_FALSE (glyphs.empty()) << "something to see in the row";
        // The characters drawn, spaces aside (they draw nothing): the escapes, no control picture.
        juce::String drawn;
        // The recording holds character codes, so joining them gives back the painted text.
        for (const auto& glyph : glyphs)
            drawn += (juce::juce_wchar) glyph.glyph;
        EXPECT_EQ (drawn, juce::String::fromUTF8 (c.drawn).removeCharacters (" "));
        // A wrapped name would give its later glyphs a larger y than the first.
        for (const auto& glyph : glyphs)
            EXPECT_FLOAT_EQ (glyph.bounds.getY(), glyphs[0].bounds.getY()) << "one line";
    }
}
} // namespace
