// The import dialog that a restore shows over the drop page or the explorer, by keys alone: the
// focus lands on its first choice, Tab and Shift+Tab go through the page's choices and buttons in
// reading order and nowhere else, the arrows and space choose, space presses a button, Return is
// "Next" and then "OK", Escape closes it, and the focus goes back to the control that held it.
#include <gtest/gtest.h>

#include <thread>

#include "jobs/backup_samples_selector.h"
#include "jobs/import_choices.h"
#include "testing/device_registry_stand_in.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/import_dialog_driver.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/widgets/keyboard_focus_ring.h"

using namespace ferrin::testing;
using norvane::cloud::model::Container;

namespace
{
Container kit()
{
    Container c;
    c.FormatVersion = "1.0";
    c.FileType = "Project";
    c.Payload = "KIT1";
    c.Samples = std::vector<norvane::cloud::model::Sample> { { "Samples/drums/kick.wav", "1", 100 }, { "Samples/pad.wav", "2", 200 } };
    return c;
}

class ImportDialogKeys : public LookAndFeelTest
{
protected:
    ImportDialogKeys()
    {
        importOnlyMissingSamples = true;
        importToSamplePaths = false;
        importApplyToAll = false;
        multipleFilesDropped = false;
        owner.setBounds (10, 10, 100, 30);
        registry.addSimulatedDevice (5, sim);
    }

    ~ImportDialogKeys() override
    {
        if (job.joinable())
            job.join();
        importOnlyMissingSamples = true;
        importToSamplePaths = false;
    }

    // Asks on a job thread, as the restore job does, and waits for the dialog and for the focus in it.
    ImportProjectsWithSamplesComponent* open()
    {
        answered = false;
        result.reset();
        job = std::thread ([this] {
            BackupSamplesSelector selector;
            selector.getSamplesToSend (kit(), registry, 5, false, result);
            answered = true;
        });
        auto* dialog = waitForImportDialog();
        if (dialog == nullptr)
            return nullptr;
        // A window the server has not mapped yet takes no focus: asked again until it does.
        pumpUntil ([dialog] {
            if (dialog->hasKeyboardFocus (true))
                return true;
            if (auto* dialogWindow = findImportDialogWindow())
                dialogWindow->grabKeyboardFocus();
            return false;
        });
        return dialog;
    }

    bool finish()
    {
        const bool ended = pumpUntil ([this] { return answered.load() && findImportDialogWindow() == nullptr; });
        job.join();
        return ended;
    }

    static void press (juce::Component& dialog, const juce::KeyPress& key)
    {
        dialog.getPeer()->handleKeyPress (key);
        pumpPostedMessages();
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    static juce::String nameOf (juce::Component* c)
    {
        if (auto* button = dynamic_cast<juce::Button*> (c))
            return button->getButtonText();
        return c == nullptr ? "nothing" : c->getName() + " (" + typeid (*c).name() + ")";
    }

    // The controls that Tab reaches from the focused one, by their texts; after the last it goes
    // round to the first.
    static juce::StringArray tabRound (juce::Component& dialog, bool backwards = false)
    {
        juce::StringArray reached;
        for (int i = 0; i < 4; ++i)
        {
            press (dialog, juce::KeyPress (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : 0, 0));
            reached.add (nameOf (focused()));
        }
        return reached;
    }

    static juce::Rectangle<int> ringArea (ImportProjectsWithSamplesComponent& dialog)
    {
        for (auto* child : dialog.getChildren())
            if (auto* ring = dynamic_cast<KeyboardFocusRing*> (child))
                return ring->getRingArea();
        return {};
    }

    juce::TextButton owner { "owner" };
    DesktopWindow window { { &owner }, 300, 200 };
    DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    BackupSamplesSelector::Selection result;
    std::atomic<bool> answered { false };
    std::thread job;
};
} // namespace

TEST_F (ImportDialogKeys, EveryChoiceAndButtonByKeysAndEscapeGivesTheFocusBack)
{
    ASSERT_TRUE (giveFocus (owner));
    auto* dialog = open();
    ASSERT_NE (dialog, nullptr);

    // The focus lands on the first choice, ringed, and Tab goes round the page in reading order.
    ASSERT_EQ (focused(), &dialog->onlyMissingButton);
    EXPECT_EQ (ringArea (*dialog), dialog->onlyMissingButton.getBounds().expanded (KeyboardFocusRing::ringThickness));
    EXPECT_EQ (tabRound (*dialog).joinIntoString ("|"), "Import all samples|Cancel|Next|Import only missing samples");
    EXPECT_EQ (tabRound (*dialog, true).joinIntoString ("|"), "Next|Cancel|Import all samples|Import only missing samples");

    // The arrows move between the two choices and choose; space chooses too.
    press (*dialog, juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->allSamplesButton.getToggleState(); }));
    EXPECT_EQ (focused(), &dialog->allSamplesButton);
    EXPECT_FALSE (importOnlyMissingSamples.load());
    press (*dialog, juce::KeyPress (juce::KeyPress::upKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->onlyMissingButton.getToggleState(); }));
    EXPECT_EQ (focused(), &dialog->onlyMissingButton);
    press (*dialog, juce::KeyPress (juce::KeyPress::tabKey));
    press (*dialog, juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->allSamplesButton.getToggleState(); }));

    // Return on a choice is the default button, "Next": the list page, with the focus on its first
    // control and Tab only on its own.
    press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getPage() == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return focused() == &dialog->samplesList; })) << nameOf (focused());
    EXPECT_EQ (tabRound (*dialog).joinIntoString ("|"), "Import samples to their original file path|Back|OK|" + nameOf (&dialog->samplesList));

    // Space toggles the focused switch and presses "Back", which brings the choices back.
    press (*dialog, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &dialog->samplePathButton);
    press (*dialog, juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (pumpUntil ([&] { return importToSamplePaths.load(); }));
    press (*dialog, juce::KeyPress (juce::KeyPress::tabKey));
    press (*dialog, juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getPage() == 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return focused() == &dialog->onlyMissingButton; })) << nameOf (focused());

    // Escape closes it without an answer; the focus is back on the control that held it.
    press (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (finish());
    EXPECT_FALSE (result.has_value());
    EXPECT_TRUE (pumpUntil ([&] { return owner.hasKeyboardFocus (false); })) << nameOf (focused());
}

TEST_F (ImportDialogKeys, ReturnTwiceAnswersOk)
{
    ASSERT_TRUE (giveFocus (owner));
    auto* dialog = open();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (focused(), &dialog->onlyMissingButton);
    press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getPage() == 1; }));
    press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (finish());
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->size(), 2u) << "the device holds neither sample";
    EXPECT_TRUE (pumpUntil ([&] { return owner.hasKeyboardFocus (false); })) << nameOf (focused());
}
