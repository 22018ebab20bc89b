// The slot table and its panels on a shown window, over the real listing cache, job queue and the
// simulated device's data store.
#include <gtest/gtest.h>

#include "explorers/computer_file_browser_component.h"
#include "explorers/plus_vault_backup.h"
#include "explorers/project_backup.h"
#include "state/identifiers.h"
#include "testing/command_ids.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"
#include "tests/jobs/scratch_folder.h"

using namespace ferrin::testing;

namespace
{
using Details = juce::DragAndDropTarget::SourceDetails;
constexpr uint16_t readWrite = SimulatedSlot::readable | SimulatedSlot::writable;
using ferrin::testing::dataListCommand;

// 200 bytes of one value, so that the first byte alone tells whose content a slot holds after a
// move or copy.
SimulatedSlot occupied (const std::string& name, uint8_t fill)
{
    return { name, std::vector<uint8_t> (200, fill), readWrite, true };
}

// Two panels side by side, as a column shows them, in a window that hosts drags.
class SlotStackTest : public LookAndFeelTest
{
protected:
    SlotStackTest()
    {
        // Projects 1 to 3 are filled with their own number, 4 to 8 are free as targets, and all
        // eight sample slots are empty.
        for (int slot = 1; slot <= 8; ++slot)
        {
            stack.sim.setSlot ("/projects", slot, slot <= 3 ? occupied ("Song " + std::to_string (slot), (uint8_t) slot) : SimulatedSlot {});
            stack.sim.setSlot ("/samples", slot, SimulatedSlot {});
        }
        // Bank A holds the fills 21 and 22 in slots 1 and 2. Both have the same name, so only the
        // content tells them apart. Bank B has four empty slots.
        for (int slot = 1; slot <= 4; ++slot)
        {
            stack.sim.setSlot ("/soundbanks/A", slot, slot <= 2 ? occupied ("Sound", (uint8_t) (20 + slot)) : SimulatedSlot {});
            stack.sim.setSlot ("/soundbanks/B", slot, SimulatedSlot {});
        }
        // Connected only now, so that the slots above are in place before the device can be asked
        // for a listing.
        device = stack.connectSimulator();

        projects = std::make_unique<ProjectBackup> (*stack.api, stack.devices, stack.cache, projectClipboard, 0, selection);
        vault = std::make_unique<PlusVaultBackup> (*stack.api, stack.devices, stack.cache, bankClipboard, 0, selection);
        // Error boxes become lines in messages, so a refused drop opens no box that would need an
        // answer.
        for (auto* table : { &projects->list, &vault->list })
            table->showMessage = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };
        host.addAndMakeVisible (*projects);
        host.addAndMakeVisible (*vault);
        projects->setBounds (0, 0, 400, 400);
        vault->setBounds (400, 0, 400, 400);
        host.setSize (800, 400);
        window = std::make_unique<DragHostWindow> (host);

        // Both panels were built for device 0 and turn to the simulated one only once they are on
        // the window.
        projects->list.deviceIndex = device;
        projects->list.requestRefresh();
        vault->setDeviceIndex (device);
    }

    ~SlotStackTest() override
    {
        // The window goes first because it shows the host the panels sit on. The panels go before
        // the members are destroyed, since their message callbacks write to messages, which as the
        // last member would be destroyed first.
        window.reset();
        vault.reset();
        projects.reset();
    }

    // Waits until the table lists its path with at least `rows` rows.
    bool listed (FsDataList& table, int rows)
    {
        // The row count alone is not enough: after a change of path the old rows stay until the
        // new listing comes, so the first entry has to be readable too.
        return pumpUntil ([&] { return table.getNumRows() >= rows && table.getEntry (0).has_value(); });
    }

    // Asks the simulated device rather than the table, so it tells what a job really did. A
    // missing, unused or zero-length slot gives false.
    bool holds (const std::string& slotPath, uint8_t fill)
    {
        const auto slot = stack.sim.slot (slotPath);
        return slot && slot->inUse && ! slot->content.empty() && slot->content.front() == fill;
    }

    // A path without a slot gives false as well, so a mistyped path makes a test fail instead of
    // passing as empty.
    bool isEmpty (const std::string& slotPath)
    {
        const auto slot = stack.sim.slot (slotPath);
        return slot && ! slot->inUse;
    }

    // Every queued job has ended.
    bool queueSettled()
    {
        // A failed job counts as ended, and an empty queue is settled at once. A test that has
        // just asked for work therefore needs a second condition, such as the number of jobs.
        for (const auto& task : stack.manager().getTasks())
            if (const auto status = task->status.load(); status != FerrinTaskStatus::done && status != FerrinTaskStatus::failed)
                return false;
        return true;
    }

    // The middle of a row in the table's coordinates, valid while the table is not scrolled. With
    // a header and rows of 20 pixels, row 6 gives 20 + 120 + 10 = 150.
    juce::Point<int> rowPosition (FsDataList& table, int row)
    {
        return { 10, table.getHeaderHeight() + row * table.getRowHeight() + table.getRowHeight() / 2 };
    }

    // Declared first and so destroyed last, because the panels work with its facade, device tree
    // and cache.
    JobStack stack;
    // Each test checks this before anything else, since a fatal assertion cannot be used in the
    // constructor that sets it.
    int device = 0;
    SlotClipboard projectClipboard, bankClipboard;
    LastSelectedFile selection;
    juce::Component host;
    std::unique_ptr<ProjectBackup> projects;
    std::unique_ptr<PlusVaultBackup> vault;
    std::unique_ptr<DragHostWindow> window;
    juce::StringArray messages;
};
} // namespace

TEST_F (SlotStackTest, SlotDropsMoveAndCopyOnTheDevice)
{
    ASSERT_NE (device, 0);
    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));

    // Slot 3 onto slot 7: a move.
    table.selectRow (2);
    // Rows count from 0 and slots from 1, so rows 2 and 6 are slots 3 and 7. The drop is handed to
    // the table directly, without a mouse.
    table.itemDropped (Details (table.getDragSourceDescription (table.getSelectedRows()), &table, rowPosition (table, 6)));
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/projects/7", 3) && isEmpty ("/projects/3"); }));

    // With Alt: a copy.
    table.selectRow (0);
    // The modifier state is global to the process, so it is cleared right after the drop;
    // otherwise later drops would still count as made with Alt.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    table.itemDropped (Details (table.getDragSourceDescription (table.getSelectedRows()), &table, rowPosition (table, 7)));
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/projects/8", 1) && holds ("/projects/1", 1); }));

    // Two slots moved within one table: refused with the box.
    ASSERT_TRUE (pumpUntil ([&] { return queueSettled() && table.getEntry (6).has_value() && table.getEntry (6)->inUse; }));
    // Ended jobs stay in the list, so an unchanged count after the drop shows that nothing was
    // queued.
    const auto jobs = stack.manager().getTasks().size();
    table.selectRangeOfRows (0, 1);
    table.itemDropped (Details (table.getDragSourceDescription (table.getSelectedRows()), &table, rowPosition (table, 4)));
    EXPECT_EQ (messages, (juce::StringArray { "Error: Warning! Cannot move multiple entries at once." }));
    EXPECT_EQ (stack.manager().getTasks().size(), jobs);
}

TEST_F (SlotStackTest, BankToBankIsAllowedAndProjectsToSamplesIsRefused)
{
    ASSERT_NE (device, 0);
    auto& bankTable = vault->list;
    // The bank buttons come from the device's folders, which arrive later than the panel itself.
    ASSERT_TRUE (pumpUntil ([&] { return vault->getBankButtons().size() == 2; }));
    ASSERT_TRUE (listed (bankTable, 4));
    bankTable.selectRangeOfRows (0, 1);
    // Taken while bank A is on screen, because it is made from the selected rows. It still names
    // A's slots once the same table shows bank B.
    const auto fromA = bankTable.getDragSourceDescription (bankTable.getSelectedRows());

    vault->getBankButtons()[1]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return bankTable.getPath() == "/soundbanks/B" && bankTable.getEntry (0).has_value(); }));
    // Row 1 is slot 2, so the two dragged slots fill 2 and 3 in order: 21 from A/1 and 22 from
    // A/2. Between banks several slots may move at once, unlike within one table.
    bankTable.itemDropped (Details (fromA, &bankTable, rowPosition (bankTable, 1)));
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/soundbanks/B/2", 21) && holds ("/soundbanks/B/3", 22) && isEmpty ("/soundbanks/A/1"); }));

    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));
    table.selectRow (0);
    // As with the banks, one table plays both sides: the drag is described here and dropped after
    // the path has changed.
    const auto fromProjects = table.getDragSourceDescription (table.getSelectedRows());
    table.showSampleColumns (true);
    // The listing has to be in the cache before the path changes, or the check for rows shown at
    // once would depend on timing.
    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.hasListing (2, "/samples"); }));
    table.setPath ("/samples");
    ASSERT_TRUE (table.getEntry (0).has_value()) << "a listing the cache holds is shown at once";
    EXPECT_FALSE (table.getEntry (0)->inUse);
    const auto jobs = stack.manager().getTasks().size();
    // Row 2 is an empty sample slot, so an occupied target cannot be the reason for the refusal.
    table.itemDropped (Details (fromProjects, nullptr, rowPosition (table, 2)));
    EXPECT_EQ (stack.manager().getTasks().size(), jobs);
}

TEST_F (SlotStackTest, ClipboardKeysAndDeleteWorkOnTheDevice)
{
    ASSERT_NE (device, 0);
    ModalAnswers answers;
    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));
    ASSERT_TRUE (giveFocus (table));
    // JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the shortcuts hold
    // on each.
    const auto ctrl = [] (char c) { return juce::KeyPress (c, juce::ModifierKeys::commandModifier, 0); };

    table.selectRow (0);
    ASSERT_TRUE (pressKey (table, ctrl ('c')));
    table.selectRow (3);
    ASSERT_TRUE (pressKey (table, ctrl ('v')));
    // Slot 1 must keep its content, which tells the copy from a move.
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/projects/4", 1) && holds ("/projects/1", 1); }));

    table.selectRow (1);
    ASSERT_TRUE (pressKey (table, ctrl ('x')));
    table.selectRow (4);
    ASSERT_TRUE (pressKey (table, ctrl ('v')));
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/projects/5", 2) && isEmpty ("/projects/2"); }));
    // Pasting a cut uses it up, so a second paste has no emptied slot to move again.
    EXPECT_TRUE (projectClipboard.isEmpty());

    // The finished jobs refresh the table; Delete with OK clears the selected slots.
    ASSERT_TRUE (pumpUntil ([&] { return queueSettled() && table.getEntry (4).has_value() && table.getEntry (4)->inUse; }));
    // Queued before the key press, because the question is asked and answered within it.
    answers.queueQuestion (1);
    table.selectRow (3);
    // The last argument keeps row 3 selected, so slots 4 and 5 are deleted together with one
    // question.
    table.selectRow (4, false, false);
    ASSERT_TRUE (pressKey (table, juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (answers.questions.size(), 1u);
    EXPECT_EQ (answers.questions[0].message, "Are you sure you want to delete these entries?");
    ASSERT_TRUE (pumpUntil ([&] { return isEmpty ("/projects/4") && isEmpty ("/projects/5"); }));
    EXPECT_TRUE (holds ("/projects/1", 1));
}

TEST_F (SlotStackTest, ActionsWaitForTheListingOfTheNewPath)
{
    ASSERT_NE (device, 0);
    ModalAnswers answers;
    // One OK, meant for the delete at the end. The first Delete must not ask and so must leave it
    // unused.
    answers.queueQuestion (1);
    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));
    // Presets appear after the device's first listing, so that the cache holds none of them; their
    // listing is then held back while the project rows stay on screen.
    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.getNumPendingRequests() == 0 && stack.cache.hasListing (2, "/projects"); }));
    for (int slot = 1; slot <= 3; ++slot)
        stack.sim.setSlot ("/presets", slot, slot == 1 ? occupied ("Preset", 9) : SimulatedSlot {});
    // Set after the wait for pending requests, so that the late answer falls on the presets
    // listing and not on an earlier one.
    stack.sim.addFault (dataListCommand, Fault::lateAnswer (500));
    table.setPath ("/presets");
    // Path and rows disagree now: row 0 still shows project 1 while the path says /presets. A
    // delete here could clear a slot the user does not see.
    ASSERT_EQ (table.getNumRows(), 8);
    table.selectRow (0);
    ASSERT_TRUE (giveFocus (table));
    // The results of both key presses are ignored; what counts is that no question, clipboard
    // content or job comes of them.
    pressKey (table, juce::KeyPress (juce::KeyPress::deleteKey));
    pressKey (table, juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE (projectClipboard.isEmpty());
    EXPECT_TRUE (answers.questions.empty());
    EXPECT_TRUE (stack.manager().getTasks().empty());

    // The name tells the new listing from the old rows, whose first entry is "Song 1".
    ASSERT_TRUE (pumpUntil ([&] { return table.getEntry (0).has_value() && table.getEntry (0)->name == "Preset"; }));
    table.selectRow (0);
    table.deleteKeyPressed (0);
    ASSERT_TRUE (pumpUntil ([&] { return isEmpty ("/presets/1"); }));
    EXPECT_TRUE (holds ("/projects/1", 1));
}

TEST_F (SlotStackTest, BankButtonsAreRebuiltOnRefreshAndReturnToAOnAnotherDevice)
{
    ASSERT_NE (device, 0);
    ASSERT_TRUE (pumpUntil ([&] { return vault->getBankButtons().size() == 2; }));
    vault->getBankButtons()[1]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return vault->list.getPath() == "/soundbanks/B"; }));

    // A third bank makes the rebuild visible: the refresh is through when the count goes from two
    // to three.
    stack.sim.addDataFolder ("/soundbanks/C");
    // Watched rather than compared by address: a new button may take the old one's memory.
    const juce::Component::SafePointer<juce::Component> before (vault->getBankButtons()[0].get());
    vault->refreshButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return vault->getBankButtons().size() == 3; }));
    EXPECT_EQ (before.getComponent(), nullptr) << "the old buttons are gone";
    // Bank B is again at index 1 among the new buttons and has to come back switched on, so the
    // refresh keeps the user's choice.
    ASSERT_TRUE (pumpUntil ([&] { return vault->getBankButtons()[1]->getToggleState(); }));
    EXPECT_EQ (vault->getCurrentBank(), "B");
    EXPECT_EQ (vault->list.getPath(), "/soundbanks/B");

    // Checked without pumping messages: the return to bank A does not wait for a listing from the
    // other device.
    vault->setDeviceIndex (device + 1);
    EXPECT_EQ (vault->getCurrentBank(), "A");
    EXPECT_EQ (vault->list.getPath(), "/soundbanks/A");
}

TEST_F (SlotStackTest, SlotsDroppedOnTheComputerBrowserBecomeUploads)
{
    ASSERT_NE (device, 0);
    ScratchFolder scratch;
    juce::ValueTree column { IDs::COLUMN }, audioPreview { IDs::AUDIOPREVIEW }, explore { IDs::EXPLORE };
    column.setProperty (IDs::targetMachine, device, nullptr);
    ComputerFileBrowserComponent browser (ComputerFileBrowserComponent::columnFlags, scratch.folder, nullptr, nullptr, "1", 1, column,
                                          audioPreview, *stack.api, explore, selection);
    browser.setSize (400, 300);

    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));
    table.selectRangeOfRows (0, 1);
    browser.itemDropped (Details (table.getDragSourceDescription (table.getSelectedRows()), &table, { 50, 50 }));
    // The count is needed because an empty queue also counts as settled; two slots make two jobs.
    ASSERT_TRUE (pumpUntil ([&] { return queueSettled() && stack.manager().getTasks().size() == 2; }));
    for (const auto& task : stack.manager().getTasks())
    {
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
        EXPECT_TRUE (task->destination.isComputer());
    }
    EXPECT_TRUE (pumpUntil ([&] { return scratch.folder.getNumberOfChildFiles (juce::File::findFiles) >= 2; }));
}

TEST_F (SlotStackTest, DraggingSlotThreeOntoSlotSevenWithTheMouseMovesIt)
{
    ASSERT_NE (device, 0);
    auto& table = projects->list;
    ASSERT_TRUE (listed (table, 8));

    // JUCE starts a drag only from a component that has a drag container among its parents, so the
    // panel moves from the fixture's window into this one.
    struct DragContainer : juce::Component, juce::DragAndDropContainer
    {
    } container;
    window.reset();
    container.setSize (400, 400);
    container.addAndMakeVisible (*projects);
    DesktopMouse mouse (container);
    // Adds up the table's place in the panel, the panel's place in the container and the row's
    // place in the table, which works because each is the direct child of the next.
    const auto at = [&] (int row) { return table.getBoundsInParent().getPosition() + projects->getPosition() + rowPosition (table, row); };

    mouse.click (at (2));
    // Without this wait the press that starts the drag could count as the second half of a double
    // click.
    mouse.waitOutDoubleClickTime();
    mouse.press (at (2));
    // Eight steps over four rows move half a row each, so the drag gets going and passes over the
    // rows between as a hand would.
    for (int step = 1; step <= 8; ++step)
        mouse.move (at (2) + (at (6) - at (2)) * step / 8);
    mouse.release (at (6));
    ASSERT_TRUE (pumpUntil ([&] { return holds ("/projects/7", 3) && isEmpty ("/projects/3"); }));
    // The drag image fades out on a window of its own: let it go before the display does.
    EXPECT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
}
