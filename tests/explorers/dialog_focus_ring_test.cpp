// The dialogs and file choosers show where the keyboard is, as the main window does: a ring in the look-and-feel's
// text colour around the control that holds the focus, as the dialog opens and after Tab.
#include <gtest/gtest.h>

#include "explorers/new_folder_dialog.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "tests/jobs/scratch_folder.h"
#include "ui/modal_prompts.h"

using namespace ferrin::testing;

namespace
{
// From within a dialog's modal loop: looks for the ring around the control that holds the focus
// as the dialog opens, presses Tab, looks again, then closes the dialog with Escape.
class DialogRingProbe : private juce::Timer
{
public:
    explicit DialogRingProbe (juce::Colour ringColourToFind) : ringColour (ringColourToFind) { startTimer (5); }
    ~DialogRingProbe() override { stopTimer(); }

    bool done() const { return finished; }
    juce::String dialogName;
    // Whether a ring was drawn around the focused control before and after Tab.
    bool ringAtOpening = false, ringAfterTab = false;
    // Whether a text field held the focus as the dialog opened.
    bool textFieldAtOpening = false;

private:
    bool ringDrawnAround (juce::Component& dialog, juce::Component& control) const
    {
        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        const auto area = dialog.getLocalArea (&control, control.getLocalBounds());
        return image.getPixelAt (area.getX() - 1, area.getCentreY()) == ringColour
            && image.getPixelAt (area.getCentreX(), area.getY() - 1) == ringColour;
    }

    // Escape, as a user closes it. A file chooser's Cancel takes Escape only from a key that is
    // really down, which a key sent through the window is not: such a dialog is ended directly.
    static void close (juce::Component& dialog)
    {
        juce::Component::SafePointer<juce::Component> open (&dialog);
        dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        if (open != nullptr && open->isCurrentlyModal (false))
            open->exitModalState (0);
    }

    void timerCallback() override
    {
        // The dialog's window; a control in it may be modal itself (a combo box's text while edited).
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* dialog = modal != nullptr ? modal->getTopLevelComponent() : nullptr;
        if (dialog == nullptr || ! dialog->isOnDesktop() || ! dialog->isShowing() || dialog->getPeer() == nullptr)
            return;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || ! dialog->isParentOf (focused))
        {
            // A window the server has not mapped yet takes no focus; one that keeps the focus to
            // itself is closed after a while, so that the test fails rather than hangs.
            if (! waitedTooLong())
            {
                dialog->grabKeyboardFocus();
                return;
            }
            dialogName = dialog->getName();
            stopTimer();
            finished = true;
            close (*dialog);
            return;
        }
        // The ring follows the focus through a posted message: look until it shows, for a while.
        const bool ring = ringDrawnAround (*dialog, *focused);
        if (! ring && ! waitedTooLong())
            return;
        lookingSince = 0;
        dialogName = dialog->getName();
        if (! tabbed)
        {
            ringAtOpening = ring;
            textFieldAtOpening = dynamic_cast<juce::TextEditor*> (focused) != nullptr;
            tabbed = true;
            dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
            return;
        }
        ringAfterTab = ring;
        stopTimer();
        finished = true;
        close (*dialog);
    }

    // Measured by the clock, not by ticks: on a loaded machine the posted message that moves the
    // ring can come after any number of ticks.
    bool waitedTooLong()
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (lookingSince == 0)
            lookingSince = now;
        return now - lookingSince > lookLimitMs;
    }

    static constexpr juce::uint32 lookLimitMs = 20000;
    juce::Colour ringColour;
    bool tabbed = false, finished = false;
    juce::uint32 lookingSince = 0;
};

class DialogFocusRingTest : public LookAndFeelTest
{
protected:
    juce::Colour ringColour() const
    {
        return LookAndFeelNorvane::makeDefaultColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
    }
};
} // namespace

TEST_F (DialogFocusRingTest, EveryDialogDrawsTheRingAroundItsFocusedControl)
{
    // The dialogs open over a focused control of a window, as they do over a table.
    juce::TextButton owner ("owner");
    owner.setBounds (0, 0, 100, 30);
    DesktopWindow window ({ &owner }, 400, 300);
    ASSERT_TRUE (giveFocus (owner));

    // The choosers open on a small folder of their own: a big one takes long to list.
    ScratchFolder scratch;
    (scratch / "kick.wav").replaceWithText ("x");
    const auto folder = scratch.folder;

    struct Case
    {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "Remove files?", [] { ModalPrompts::ask ({ juce::MessageBoxIconType::QuestionIcon, "Remove files?", "Are you sure you want to delete this file?", { "OK", "Cancel" } }); } },
        { "Remove entries?", [] { ModalPrompts::ask ({ juce::MessageBoxIconType::NoIcon, "Remove entries?", "Are you sure you want to delete this entry?", { "OK", "Cancel" } }); } },
        { "Rename", [] { ModalPrompts::askName ({ "Rename", "New name", "kick" }); } },
        { "Create new folder", [&] { runNewFolderNameDialog (window, "Create new folder"); } },
        { "Error removing file", [] { ModalPrompts::showWarning ("Error removing file", "Couldn't remove file on device"); } },
        // The chooser starts in its name box, where a path can be typed.
        { "Save in folder", [&] { ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::folder, "Save in folder", folder, {} }); } },
        { "Load", [&] { ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::openFile, "Load", folder, {} }); } },
    };
    for (const auto& c : cases)
    {
        DialogRingProbe probe (ringColour());
        c.open();
        ASSERT_TRUE (pumpUntil ([&] { return probe.done() && juce::Component::getCurrentlyModalComponent() == nullptr; })) << c.dialog;
        EXPECT_EQ (probe.dialogName, c.dialog);
        EXPECT_TRUE (probe.ringAtOpening) << c.dialog;
        EXPECT_TRUE (probe.ringAfterTab) << c.dialog;
        if (juce::String (c.dialog) == "Save in folder" || juce::String (c.dialog) == "Load")
            EXPECT_TRUE (probe.textFieldAtOpening) << c.dialog;
    }
}
