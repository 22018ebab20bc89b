/*
 * Checks that a text editor's caret blinks and shows only while the editor has the keyboard focus.
 * The test finds the caret among the editor's child components, moves the focus between fields in
 * a real window and reads the caret's state after each step.
 */
#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/widgets/focused_caret.h"

namespace
{
using ferrin::testing::LookAndFeelTest;

// Searches depth first and returns the first caret, or null if there is none. The recursion is
// needed because a text editor keeps its caret inside an inner viewport and not as a direct child.
FocusedCaret* caretOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
    {
        if (auto* caret = dynamic_cast<FocusedCaret*> (child))
            return caret;
        if (auto* found = caretOf (*child))
            return found;
    }
    return nullptr;
}

class FocusedCaretTest : public LookAndFeelTest
{
};

// The framework's caret blinks from the moment its editor is laid out, focused or not: a hidden
// field of a page nobody looks at woke the message thread 2.6 times a second.
TEST_F (FocusedCaretTest, BlinksOnlyWhileItsEditorHasTheFocus)
{
    juce::TextEditor editor, other, readOnly;
    readOnly.setReadOnly (true);
    editor.setText ("/ferrins", false);
    editor.setBounds (0, 0, 200, 30);
    other.setBounds (0, 40, 200, 30);
    readOnly.setBounds (0, 80, 200, 30);
    const ferrin::testing::DesktopWindow window ({ &editor, &other, &readOnly }, 200, 120);

    auto* caret = caretOf (editor);
    ASSERT_NE (caret, nullptr) << "the program's look and feel makes the caret";
    EXPECT_EQ (caretOf (readOnly), nullptr) << "a read-only field has no caret";
    EXPECT_FALSE (caret->isBlinking()) << "laid out, never focused";
    EXPECT_FALSE (caret->isVisible());

    // The second round starts after the focus has been lost once, so it catches a caret that
    // starts or stops correctly only the first time.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (ferrin::testing::giveFocus (editor));
        EXPECT_TRUE (caret->isBlinking());
        EXPECT_TRUE (caret->isVisible()) << "shown at once on focus";

        editor.moveCaretToEnd();
        EXPECT_TRUE (caret->isBlinking()) << "a caret moved while focused goes on blinking";

        ASSERT_TRUE (ferrin::testing::giveFocus (other));
        EXPECT_FALSE (caret->isBlinking()) << "the focus went elsewhere";
        EXPECT_FALSE (caret->isVisible());

        editor.setText ("/ferrins-261217", false);
        editor.moveCaretToEnd();
        EXPECT_FALSE (caret->isBlinking()) << "text set on an unfocused field starts nothing";
    }

    ASSERT_TRUE (ferrin::testing::giveFocus (editor));
    // The field is hidden while it still holds the focus, and no other field is given it. The
    // caret may stop only once messages have run, hence the wait.
    editor.setVisible (false);
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return ! caret->isBlinking(); })) << "a field hidden with the focus stops";
}
} // namespace
