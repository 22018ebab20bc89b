// The name entry: its parts and layout, and, in a modal dialog on the desktop, Return, Escape and
// the keyboard focus that selects the name once.
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/panels/file_name_component.h"

#include <memory>
#include <optional>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::pumpUntil;

using FileName = LookAndFeelTest;

TEST_F (FileName, PartsAfterConstruction)
{
    FileNameComponent component ("Kick.wav", "Rename the file");

    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    EXPECT_EQ (component.getPrompt().getText(), "Rename the file");
    EXPECT_EQ (component.getEditor().getText(), "Kick.wav");
    EXPECT_EQ (component.getEditor().getTextToShowWhenEmpty(), "Enter name here");
    EXPECT_EQ (component.getConfirmButton().getName(), "Confirm");
    EXPECT_EQ (component.getConfirmButton().getButtonText(), "Confirm");
    EXPECT_EQ (component.getCancelButton().getName(), "Cancel");
    EXPECT_EQ (component.getCancelButton().getButtonText(), "Cancel");

    const std::vector<juce::Component*> inOrder { &component.getPrompt(), &component.getEditor(),
                                                  &component.getConfirmButton(), &component.getCancelButton() };
    // The four parts in this order, then only the keyboard focus ring that the dialog draws over them.
    ASSERT_EQ (component.getNumChildComponents(), 5);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (component.getChildComponent (i), inOrder[(size_t) i]);
        EXPECT_TRUE (inOrder[(size_t) i]->isVisible());
    }
    const auto* ring = dynamic_cast<KeyboardFocusRing*> (component.getChildComponent (4));
    ASSERT_NE (ring, nullptr);
    bool takesClicks = true, childrenTakeClicks = true;
    ring->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
}

TEST_F (FileName, AnEmptyEditorShowsItsPromptInWhite)
{
    FileNameComponent component ({}, "New folder");
    auto& editor = component.getEditor();

    const auto runs = ferrin::testing::recordPainting (editor)->textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "Enter name here");
    EXPECT_EQ (runs[0].colour, juce::Colours::white);
}

TEST_F (FileName, LayoutAtTheDefaultAndAtSmallSizes)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> prompt, editor, confirm, cancel;
    };

    const Case cases[] {
        { 400, 100, { 12, 4, 376, 32 }, { 12, 36, 376, 28 }, { 315, 68, 71, 26 }, { 251, 68, 60, 26 } },
        { 200, 60, { 12, 4, 176, 32 }, { 12, 36, 176, 20 }, { 115, 58, 71, 0 }, { 51, 58, 60, 0 } },
        { 100, 30, { 12, 4, 76, 22 }, { 12, 26, 76, 0 }, { 15, 28, 71, 0 }, { 14, 28, 0, 0 } },
        { 10, 4, { 12, 4, 0, 0 }, { 12, 4, 0, 0 }, { 14, 6, 0, 0 }, { 14, 6, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        FileNameComponent component ("Name", "Prompt");
        component.setSize (c.width, c.height);
        EXPECT_EQ (component.getPrompt().getBounds(), c.prompt);
        EXPECT_EQ (component.getEditor().getBounds(), c.editor);
        EXPECT_EQ (component.getConfirmButton().getBounds(), c.confirm);
        EXPECT_EQ (component.getCancelButton().getBounds(), c.cancel);
    }
}

TEST_F (FileName, AClickOutsideADialogEndsNothing)
{
    FileNameComponent component ("Name", "Prompt");
    component.buttonClicked (&component.getConfirmButton());
    component.buttonClicked (&component.getCancelButton());
    EXPECT_EQ (component.getEditor().getText(), "Name");
}

// The component as the content of a modal dialog on the desktop, as its owners show it, with
// keys sent through the dialog's window.
class FileNameDialog : public LookAndFeelTest
{
protected:
    FileNameDialog()
    {
        dialog.setContentNonOwned (&component, true);
        dialog.setUsingNativeTitleBar (true);
        dialog.centreWithSize (dialog.getWidth(), dialog.getHeight());
        dialog.setVisible (true);
        enterModalState();
    }

    ~FileNameDialog() override
    {
        dialog.exitModalState (0);
        dialog.clearContentComponent();
    }

    // The modal manager calls back after the fixture may have gone: the result lives on with it.
    void enterModalState()
    {
        result = std::make_shared<std::optional<int>>();
        dialog.enterModalState (true, juce::ModalCallbackFunction::create ([r = result] (int value) { *r = value; }), false);
    }

    bool ended() const
    {
        return pumpUntil ([this] { return result->has_value(); });
    }

    // The first paint on screen gives the editor the focus, with the whole name selected.
    bool editorFocusedWithNameSelected()
    {
        auto& editor = component.getEditor();
        return pumpUntil ([&] {
            return editor.hasKeyboardFocus (true) && editor.getHighlightedRegion() == juce::Range<int> (0, editor.getTotalNumChars());
        });
    }

    void press (const juce::KeyPress& key)
    {
        if (auto* peer = dialog.getPeer())
            peer->handleKeyPress (key);
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    FileNameComponent component { "Kick.wav", "Rename the file" };
    juce::DialogWindow dialog { "Rename", juce::Colour (0xff1e1e1e), false, true };
    std::shared_ptr<std::optional<int>> result;
};

TEST_F (FileNameDialog, ReturnEndsItWithOneAndTheTypedName)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    type ("Snare.wav");
    press (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, 1);
    EXPECT_EQ (component.getEditor().getText(), "Snare.wav");
}

TEST_F (FileNameDialog, EscapeEndsItWithMinusOneAndLeavesTheTextAsTyped)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    type ("Hat");
    press (juce::KeyPress (juce::KeyPress::escapeKey));

    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, -1);
    EXPECT_EQ (component.getEditor().getText(), "Hat");
}

TEST_F (FileNameDialog, AfterTabToAButtonARepaintSelectsNothingAgain)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    type ("Clap");

    auto& confirm = component.getConfirmButton();

    for (int tabs = 0; tabs < 4 && ! confirm.hasKeyboardFocus (false); ++tabs)
        press (juce::KeyPress (juce::KeyPress::tabKey));

    ASSERT_TRUE (confirm.hasKeyboardFocus (false));

    // A repaint of the whole dialog, as the mouse over a button brings about.
    ferrin::testing::paintComponent (dialog);
    dialog.repaint();
    ferrin::testing::paintComponent (component);

    auto& editor = component.getEditor();
    EXPECT_TRUE (confirm.hasKeyboardFocus (false));
    EXPECT_FALSE (editor.hasKeyboardFocus (true));
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty());

    // The next key goes to the button, not into the name.
    type ("x");
    EXPECT_EQ (editor.getText(), "Clap");
    EXPECT_FALSE (result->has_value());
}

// By keys alone: Tab to a button and space presses it, as Return does.
TEST_F (FileNameDialog, SpaceOnATabbedToButtonPressesIt)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    auto& cancel = component.getCancelButton();
    for (int tabs = 0; tabs < 4 && ! cancel.hasKeyboardFocus (false); ++tabs)
        press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (cancel.hasKeyboardFocus (false));

    press (juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, -1);
}

TEST_F (FileNameDialog, AButtonFocusedBeforeTheFirstPaintKeepsTheFocus)
{
    // On a loaded machine the first paint can come after the user's Tab: it must not pull the
    // focus back into the name, or the Tab is lost and the next key replaces the name.
    auto& confirm = component.getConfirmButton();
    confirm.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return confirm.hasKeyboardFocus (false); }));

    ferrin::testing::paintComponent (component);
    EXPECT_TRUE (confirm.hasKeyboardFocus (false));
    EXPECT_FALSE (component.getEditor().hasKeyboardFocus (true));
    EXPECT_TRUE (component.getEditor().getHighlightedRegion().isEmpty());
}

// The window manager tells the window of its focus late, as on a loaded machine: after the user's
// Tab, or before the first paint.
TEST_F (FileNameDialog, TheWindowsLateFocusLeavesTheControlTabbedToOrGivesItToTheName)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    auto& confirm = component.getConfirmButton();
    for (int tabs = 0; tabs < 4 && ! confirm.hasKeyboardFocus (false); ++tabs)
        press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (confirm.hasKeyboardFocus (false));

    dialog.getPeer()->handleFocusGain();
    EXPECT_TRUE (confirm.hasKeyboardFocus (false));
    // Return goes to the button, which ends the dialog.
    press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, 1);
}

TEST_F (FileNameDialog, AFocusEventBeforeTheFirstPaintStillSelectsTheName)
{
    dialog.getPeer()->handleFocusGain();
    ASSERT_TRUE (editorFocusedWithNameSelected());
    type ("Tom");
    EXPECT_EQ (component.getEditor().getText(), "Tom");
}

TEST_F (FileNameDialog, ClickingConfirmOrCancelEndsItAsTheKeysDo)
{
    ASSERT_TRUE (editorFocusedWithNameSelected());
    component.getCancelButton().triggerClick();
    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, -1);

    enterModalState();
    component.getConfirmButton().triggerClick();
    ASSERT_TRUE (ended());
    EXPECT_EQ (**result, 1);
}
} // namespace
