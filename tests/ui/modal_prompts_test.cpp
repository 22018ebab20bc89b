/*
 * Runs the prompts in both modes: answered from queues while a ModalAnswers object exists, and
 * shown as JUCE's real modal windows when there is none. Queued answers go to the prompt of their
 * own kind, and the requests are recorded for checking. A real prompt blocks the test until it
 * closes, so the timer that closes it is started before the call.
 */
#include <gtest/gtest.h>

#include "testing/message_pump.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/modal_answers.h"
#include "ui/modal_prompts.h"

using namespace ferrin::testing;

namespace
{
TEST (ModalPrompts, AnswersTakeThePlaceOfEveryKindOfPrompt)
{
    ModalAnswers answers;
    answers.queueMenu (7);
    answers.queueQuestion (2);
    answers.queueFiles ({ juce::File ("/tmp/a.wav"), juce::File ("/tmp/b.wav") });
    answers.queueName (juce::String ("New folder"));

    juce::PopupMenu menu;
    menu.addItem (3, "Rename");
    menu.addSeparator();
    menu.addItem (7, "Delete");
    EXPECT_EQ (ModalPrompts::showMenu (menu), 7);
    EXPECT_EQ (ModalPrompts::ask ({ juce::MessageBoxIconType::WarningIcon, "Delete", "Really?", { "Cancel", "Delete" } }), 2);
    const auto files = ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::openFiles, "Open", {}, "*.wav" });
    EXPECT_EQ (files.size(), 2);
    EXPECT_EQ (ModalPrompts::askName ({ "New folder", "Name", "" }), juce::String ("New folder"));

    ASSERT_EQ (answers.menus.size(), 1u);
    // The record holds the item texts only; the separator leaves no entry.
    EXPECT_EQ (answers.menus[0], juce::StringArray ({ "Rename", "Delete" }));
    ASSERT_EQ (answers.questions.size(), 1u);
    EXPECT_EQ (answers.questions[0].message, "Really?");
    EXPECT_EQ (answers.fileChoices[0].patterns, "*.wav");
    EXPECT_EQ (answers.nameRequests[0].title, "New folder");
    EXPECT_EQ (answers.unanswered, 0);

    // With nothing queued, each prompt is counted and cancelled.
    EXPECT_EQ (ModalPrompts::showMenu (menu), 0);
    // A cancelled name is nullopt, which keeps it apart from an empty name.
    EXPECT_EQ (ModalPrompts::askName ({}), std::nullopt);
    EXPECT_EQ (answers.unanswered, 2);
}

TEST (ModalPrompts, WithoutAnswersTheProgramShowsJucesModalWindows)
{
    juce::Component owner;
    owner.setSize (300, 200);
    DragHostWindow window (owner);

    // A real modal menu, dismissed the way a click outside it would.
    juce::Timer::callAfterDelay (200, [] { juce::PopupMenu::dismissAllActiveMenus(); });
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    // 0 is what JUCE returns for a menu closed without a choice, which is why item IDs start at 1.
    EXPECT_EQ (ModalPrompts::showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&owner)), 0);

    // A real question box, answered by its Escape key.
    juce::Timer::callAfterDelay (200, [] {
        // This runs inside the modal loop of ask, which does not hand out its box, so the box is
        // searched for on the desktop. Counting down keeps the index valid if a window goes.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                alert->exitModalState (0);
    });
    EXPECT_EQ (ModalPrompts::ask ({ juce::MessageBoxIconType::QuestionIcon, "Title", "Message", { "Yes", "No" } }), 0);
}
} // namespace
