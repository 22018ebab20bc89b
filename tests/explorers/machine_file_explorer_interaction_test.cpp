// The device explorer panel on a shown window, over the real listing cache, job queue and the
// device simulator: mouse and keys navigate, rename, delete, paste and drag; hostile names from
// the device stay what they are.
#include <gtest/gtest.h>

#include "explorers/clipboard_file_list.h"
#include "explorers/computer_file_browser_component.h"
#include "explorers/machine_file_explorer_panel_component.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/audio_fixtures.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/jobs/backup_fixtures.h"
#include "tests/jobs/scratch_folder.h"
#include "ui/widgets/table_small_label.h"

namespace
{
using ferrin::testing::ModalAnswers;
using ferrin::testing::pumpUntil;

// Holds the simulator stack and the panels shown over it. A test first fills the simulator with
// files, then calls connect(), which adds the first panel; further panels come from addPanel() and
// share the device, the listing cache and the selection, but have a column node of their own.
class DeviceExplorerOnSimulator : public ferrin::testing::LookAndFeelTest
{
protected:
    ~DeviceExplorerOnSimulator() override
    {
        // A drag image still fading out must go while the display is there.
        pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 5000);
        // The panels were built with the stack, the cache and the selection, so they go while
        // those members still exist.
        panels.clear();
    }

    // Connects the simulator and shows a panel of its sample file system; false when it did not connect.
    bool connect()
    {
        device = stack.connectSimulator();
        // A device number of 0 means no connection. The device's node gets fsReadDir some time
        // after connecting, and a panel is not added before it is there.
        if (device == 0 || ! pumpUntil ([&] { return (bool) stack.devices.getChild (0)[IDs::fsReadDir]; }))
            return false;
        addPanel();
        return true;
    }

    MachineFileExplorerPanelComponent& addPanel()
    {
        // A new node is added per call and none is removed, so columns[i] belongs to panels[i]
        // only until a test clears the panels. After that the next panel is number 1 again, while
        // its node is the last one in the list.
        columns.emplace_back (IDs::COLUMN);
        columns.back().setProperty (IDs::targetMachine, device, nullptr);
        auto panel = std::make_unique<MachineFileExplorerPanelComponent> ((int) panels.size() + 1, columns.back(), stack.devices, *stack.api,
                                                                          stack.cache, selection);
        panel->setSize (420, 320);
        // Warnings are collected as "title: message" in place of being shown, so a test can
        // compare them as text. The table has a hook of its own and gets a copy of this one.
        panel->showWarning = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); };
        panel->getTable().showWarning = panel->showWarning;
        panel->setFileSystem (1);
        // The column's device is taken on the message loop, which shows the root first.
        pumpUntil ([&] { return panel->getTable().getDeviceIndex() == device && ! panel->isUpdatePending(); });
        // The panel is stored after the wait, so panel() and table() cannot reach it before this
        // point.
        panels.push_back (std::move (panel));
        return *panels.back();
    }

    MachineFileExplorerPanelComponent& panel (size_t i = 0) { return *panels[i]; }
    MachineFileTableListComponent& table (size_t i = 0) { return panels[i]->getTable(); }

    // Finds the first row with exactly this name, upper and lower case being different, and gives
    // -1 when there is none. A listing that arrives later can shift the rows, so look the number
    // up again instead of keeping it.
    int rowOf (const juce::String& name, size_t i = 0)
    {
        const auto rows = table (i).getRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].name == name)
                return (int) r;
        return -1;
    }

    // Waits until the table shows the folder with exactly these names, in any order.
    bool shows (const juce::String& folder, juce::StringArray names, size_t i = 0)
    {
        // Both lists are sorted the same way, which makes the order of the rows irrelevant while a
        // name listed twice still counts twice.
        names.sort (false);
        juce::StringArray shown;
        const auto found = pumpUntil ([&] {
            shown.clear();
            for (const auto& row : table (i).getRows())
                shown.add (row.name);
            shown.sort (false);
            // The path is compared too, since two folders can hold the same names; for an empty
            // folder it is what tells the new listing from another empty one. The row count makes
            // sure the table itself has caught up with its data.
            return table (i).getPath() == folder && shown == names && table (i).getNumRows() == names.size();
        });
        if (! found)
            ADD_FAILURE() << "shown in " << table (i).getPath() << ": " << shown.joinIntoString ("|");
        return found;
    }

    juce::Point<int> rowCentre (const juce::String& name, juce::Component& relativeTo, size_t i = 0)
    {
        // The x of 80 is measured in the table and lands on the name, where the middle of a wide
        // row might lie beside the columns. The point is then converted to the coordinates of the
        // component that the mouse works in.
        const auto area = table (i).getRowPosition (rowOf (name, i), true);
        return relativeTo.getLocalPoint (&table (i), area.getCentre().withX (80));
    }

    static std::vector<uint8_t> sample (int seed) { return backup_fixtures::deviceSampleBytes (200, false, 0, 0, 0, seed); }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
    LastSelectedFile selection;
    std::vector<juce::ValueTree> columns;
    juce::StringArray warnings;
    // Declared last, so that even without the explicit clear the panels would be destroyed before
    // the members they refer to.
    std::vector<std::unique_ptr<MachineFileExplorerPanelComponent>> panels;
};

TEST_F (DeviceExplorerOnSimulator, MouseAndKeysEnterRenameAndDelete)
{
    stack.sim.addSampleFolder ("/Drums");
    stack.sim.putSampleFile ("/Drums/kick.wav", sample (1));
    stack.sim.putSampleFile ("/Drums/snare.wav", sample (2));
    stack.sim.putSampleFile ("/top.wav", sample (3));
    ASSERT_TRUE (connect());
    ferrin::testing::DesktopWindow window ({ &panel() }, 420, 320);
    ferrin::testing::DesktopMouse mouse (panel());
    ASSERT_TRUE (shows ("/", { "Drums", "top.wav" }));

    // A double click enters the folder.
    mouse.click (rowCentre ("Drums", panel()));
    // Two clicks at one spot without a pause make the double click. Elsewhere the tests wait out
    // the double-click time first, so that a single click is not joined to an earlier one.
    mouse.click (rowCentre ("Drums", panel()));
    ASSERT_TRUE (shows ("/Drums", { "kick.wav", "snare.wav" }));
    EXPECT_EQ (panel().getCurrentPath(), "/Drums");
    EXPECT_EQ (columns[0][IDs::cwd].toString(), "/Drums");
    ASSERT_TRUE (pumpUntil ([&] { return panel().getGoUpButton().isEnabled() && panel().getItemCountLabel().getText() == "2 items"; }));

    // Return opens the name for editing; typing and Return rename the file on the device.
    mouse.waitOutDoubleClickTime();
    mouse.click (rowCentre ("kick.wav", panel()));
    // Return acts on the selected row, so the selection has to have arrived before the key is
    // sent.
    ASSERT_TRUE (pumpUntil ([&] { return table().getNumSelectedRows() == 1; }));
    ASSERT_TRUE (ferrin::testing::pressKey (table(), juce::KeyPress (juce::KeyPress::returnKey)));
    auto* label = dynamic_cast<TableSmallLabel*> (table().getCellComponent (MachineFileTableListComponent::nameColumn, rowOf ("kick.wav")));
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return label->getCurrentTextEditor() != nullptr; }));
    auto* editor = label->getCurrentTextEditor();
    // The open editor takes the clicks (to place the caret); the label gives them back to the row afterwards.
    const auto takesClicks = [] (juce::Component& c) {
        // Both flags are filled in by the call; the answer is true only if the component and its
        // children take clicks.
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self && children;
    };
    EXPECT_TRUE (takesClicks (*label));
    // With the whole name selected, the first typed letter replaces "kick.wav" and the rest follow
    // it, which leaves "boom.wav" and not a mixture of the two.
    editor->selectAll();
    for (auto c : juce::String ("boom.wav"))
        ferrin::testing::pressKey (*editor, juce::KeyPress (c, 0, c));
    EXPECT_EQ (editor->getText(), "boom.wav");
    // A listing arriving while the name is typed leaves the typing alone.
    panel().refresh();
    // Makes the table go over its rows at once, without waiting for the answer to the refresh. A
    // rebuilt cell would have another editor, or none, which the pointer comparison below would
    // show.
    table().updateContent();
    ASSERT_EQ (label->getCurrentTextEditor(), editor);
    ferrin::testing::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    // The simulator's file is what is waited for, because the rename counts once it is done on the
    // device; the table follows with a later listing.
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.sampleFile ("/Drums/boom.wav").has_value(); }));
    EXPECT_FALSE (stack.sim.sampleFile ("/Drums/kick.wav").has_value());
    ASSERT_TRUE (shows ("/Drums", { "boom.wav", "snare.wav" }));
    // Fetched again by name, as the new listing may have moved the row or given it another
    // component.
    auto* renamed = table().getCellComponent (MachineFileTableListComponent::nameColumn, rowOf ("boom.wav"));
    ASSERT_NE (renamed, nullptr);
    EXPECT_FALSE (takesClicks (*renamed));

    // Right click, "Delete", OK: gone from the device and from the table.
    {
        ModalAnswers answers;
        // The answers are queued in the order they are asked for, the menu first and then the
        // question. They have to be there before the click, which sets off both.
        answers.queueMenu (MachineFileTableListComponent::deleteItem);
        answers.queueQuestion (1);
        mouse.waitOutDoubleClickTime();
        mouse.click (rowCentre ("snare.wav", panel()), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (pumpUntil ([&] { return ! stack.sim.sampleFile ("/Drums/snare.wav").has_value(); }));
        EXPECT_TRUE (stack.sim.sampleFile ("/Drums/boom.wav").has_value());
        ASSERT_EQ (answers.questions.size(), 1u);
        EXPECT_EQ (answers.questions[0].message, "Are you sure you want to delete this file?");
        ASSERT_TRUE (shows ("/Drums", { "boom.wav" }));
    }

    // The go-up button returns to the root.
    mouse.waitOutDoubleClickTime();
    mouse.click (panel().getGoUpButton().getBounds().getCentre());
    ASSERT_TRUE (shows ("/", { "Drums", "top.wav" }));
    // Going up leaves the name of the folder just left in the column, for the listing of the
    // parent to select.
    EXPECT_EQ (columns[0][IDs::selectAfterRefresh].toString(), "Drums");
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
}

// On a wide window most of a row lies right of the last column: a double click there enters the
// folder as one on its name does.
TEST_F (DeviceExplorerOnSimulator, ADoubleClickBesideTheLastColumnEntersTheFolder)
{
    stack.sim.addSampleFolder ("/Drums");
    stack.sim.putSampleFile ("/top.wav", sample (3));
    ASSERT_TRUE (connect());
    panel().setSize (1200, 320);
    ferrin::testing::DesktopWindow window ({ &panel() }, 1200, 320);
    ferrin::testing::DesktopMouse mouse (panel());
    ASSERT_TRUE (shows ("/", { "Drums", "top.wav" }));
    // Checks the setup: the columns must end more than 20 pixels before the table's right edge, or
    // the clicks below would land on a column and prove nothing.
    ASSERT_LT (table().getHeader().getTotalWidth(), table().getWidth() - 20) << "room right of the last column";

    // Takes the height of the row from its name and moves the point sideways to 20 pixels inside
    // the table's right edge.
    const auto besideColumns = rowCentre ("Drums", panel()).withX (table().getRight() - 20);
    mouse.click (besideColumns);
    mouse.click (besideColumns);
    ASSERT_TRUE (shows ("/Drums", {}));
    EXPECT_EQ (columns[0][IDs::cwd].toString(), "/Drums");
}

TEST_F (DeviceExplorerOnSimulator, PicturesOfTheSampleFileSystemAndTheDropOverlay)
{
    for (const auto* folder : { "/Drums", "/Loops", "/Vocals" })
        stack.sim.addSampleFolder (folder);
    int seed = 0;
    for (const auto* file : { "/Drums/kick.wav", "/Drums/snare.wav", "/Drums/hat closed.wav", "/Drums/hat open.wav", "/Drums/clap.wav" })
    {
        // The seed makes the files differ: the first argument runs from 2000 for the kick (seed 0)
        // over 2900 for the snare to 5600 for the clap (seed 4), and the flag is true for the odd
        // seeds, the snare and the open hat.
        stack.sim.putSampleFile (file, backup_fixtures::deviceSampleBytes (2000 + 900 * seed, seed % 2 == 1, 0, 0, 0, seed));
        ++seed;
    }
    // A sampler: no writer of preset files, which would take file drops for presets only.
    auto commands = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
    std::erase_if (commands, [] (uint8_t id) { return id == 0x43 || id == 0x45 || id == 0x47; });
    // Set before connecting, so that the device has the reduced command list from its first answer
    // on.
    stack.sim.setSupportedCommands (commands);
    ASSERT_TRUE (connect());
    panel().setHue (2);
    table().setPath ("/Drums");
    ASSERT_TRUE (shows ("/Drums", { "kick.wav", "snare.wav", "hat closed.wav", "hat open.wav", "clap.wav" }));
    table().selectRow (rowOf ("snare.wav"));
    // The label follows the selection with a delay, and the picture below should show both in
    // step.
    ASSERT_TRUE (pumpUntil ([&] { return panel().getItemCountLabel().getText() == "1 item selected of 5"; }));

    const auto image = ferrin::testing::paintComponent (panel());
    ferrin::testing::saveSnapshot (image, "device-explorer-panel");
    // The frame around the table, and the selected row in the highlight colour.
    const auto frame = table().getBounds().expanded (1);
    EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, frame.getX(), frame.getCentreY()), juce::Colour (0xff646464)));
    const auto selectedRow = panel().getLocalArea (&table(), table().getRowPosition (rowOf ("snare.wav"), true));
    const auto otherRow = panel().getLocalArea (&table(), table().getRowPosition (rowOf ("kick.wav"), true));
    // Both rows are read at the same distance from their left end. Their colours have to differ by
    // more than the tolerance of 4 for the selection to count as visible.
    EXPECT_FALSE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, selectedRow.getX() + 200, selectedRow.getCentreY()),
                                                 ferrin::testing::pixelAt (image, otherRow.getX() + 200, otherRow.getCentreY()), 4));

    const auto wav = scratch.folder.getChildFile ("take.wav");
    ASSERT_TRUE (ferrin::testing::writeWavFile (wav, ferrin::testing::makeAudio (1, 100, [] (int, int) { return 0.0f; }), 48000.0, 16));
    // The drag is reported to the panel directly, without a real drag from the desktop. The same
    // path is given twice, which makes a drag of two items out of one file.
    panel().fileDragEnter ({ wav.getFullPathName(), wav.getFullPathName() }, 10, 10);
    ASSERT_TRUE (panel().getDropOverlay().isVisible() && panel().getDropOverlay().supported);
    const auto accepting = ferrin::testing::paintComponent (panel());
    ferrin::testing::saveSnapshot (accepting, "device-explorer-panel-drop-overlay");
    // This file is named but not written, so the refusal cannot rest on its contents. No exit
    // comes between the two drags, so the second enter has to replace the accepting state by
    // itself.
    panel().fileDragEnter ({ scratch.folder.getChildFile ("os.syx").getFullPathName() }, 10, 10);
    ASSERT_FALSE (panel().getDropOverlay().supported);
    const auto refusing = ferrin::testing::paintComponent (panel());
    ferrin::testing::saveSnapshot (refusing, "device-explorer-panel-drop-refused");
    panel().fileDragExit ({});

    // The overlay lightens the body while it accepts and reddens it while it refuses.
    const auto probe = panel().getDropOverlay().getBounds().getCentre().translated (0, 60);
    const auto plain = ferrin::testing::pixelAt (image, probe.x, probe.y);
    EXPECT_GT (ferrin::testing::pixelAt (accepting, probe.x, probe.y).getBrightness(), plain.getBrightness());
    const auto red = ferrin::testing::pixelAt (refusing, probe.x, probe.y);
    // A grey has equal red and green and fails here: 100 against 100 would need more than 120. A
    // mere change of brightness is therefore not taken for the red tint.
    EXPECT_GT (red.getRed(), red.getGreen() + 20);
}

TEST_F (DeviceExplorerOnSimulator, CtrlVPastesFilesCopiedInTheComputerBrowserAsCopyJobs)
{
    stack.sim.addSampleFolder ("/In");
    ASSERT_TRUE (connect());
    table().setPath ("/In");
    ASSERT_TRUE (shows ("/In", {}));

    const auto folder = scratch.folder.getChildFile ("takes");
    folder.createDirectory();
    for (const auto* name : { "a.wav", "b.wav" })
        ASSERT_TRUE (ferrin::testing::writeWavFile (folder.getChildFile (name),
                                                    ferrin::testing::makeAudio (1, 800, [] (int, int f) { return (float) (f % 50) / 60.0f; }),
                                                    48000.0, 16));

    // Ctrl+C in the computer browser puts the two files on the clipboard.
    juce::ValueTree computerColumn (IDs::COLUMN), audioPreview (IDs::AUDIOPREVIEW), explore (IDs::EXPLORE);
    ComputerFileBrowserComponent browser (ComputerFileBrowserComponent::columnFlags, folder, nullptr, nullptr, "9", 9, computerColumn, audioPreview,
                                          *stack.api, explore, selection);
    browser.setSize (420, 320);
    // The folder is listed in the background. Selecting rows 0 and 1 needs the scan finished and
    // both rows shown.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.getListing().isStillLoading() && browser.getTable().getShownRowCount() == 2; }));
    browser.getTable().selectRangeOfRows (0, 1);
    ASSERT_EQ (browser.getChosenFiles().size(), 2);
    // The browser is not put on a window in this test, so its key handler is called directly.
    ASSERT_TRUE (browser.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return getFilesFromClipboard().size() == 2; }));

    // Ctrl+V in the device table queues one copy job per file into the shown folder.
    ferrin::testing::DesktopWindow window ({ &panel() }, 420, 320);
    ASSERT_TRUE (ferrin::testing::pressKey (table(), juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0)));
    // The count is taken when both jobs are queued, finished or not; the rows they produce are
    // waited for separately at the end.
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 2; }));
    for (const auto& task : stack.manager().getTasks())
    {
        EXPECT_EQ (task->type, FerrinTaskType::copy);
        EXPECT_EQ (task->destination.location, device);
    }
    // The finished uploads refresh the shown folder.
    ASSERT_TRUE (pumpUntil ([&] { return table().getNumRows() == 2; }));
}

TEST_F (DeviceExplorerOnSimulator, RowsDraggedBetweenTwoPanelsOfOneDeviceMove)
{
    stack.sim.addSampleFolder ("/A");
    stack.sim.addSampleFolder ("/B");
    stack.sim.putSampleFile ("/A/kick.wav", sample (1));
    ASSERT_TRUE (connect());
    // The second panel is given the same device number as the first. That is what makes the drop
    // below a move inside one device and not a transfer between two.
    addPanel();
    table (0).setPath ("/A");
    table (1).setPath ("/B");
    ASSERT_TRUE (shows ("/A", { "kick.wav" }, 0));
    ASSERT_TRUE (shows ("/B", {}, 1));

    // The two panels side by side in one drag-and-drop container, the mouse's own window.
    struct Both : juce::Component, juce::DragAndDropContainer
    {
    } both;
    both.setSize (840, 320);
    both.addAndMakeVisible (panel (0));
    both.addAndMakeVisible (panel (1));
    // The first panel covers x 0 to 419, so the drop point at x 640 lies 220 pixels inside the
    // second.
    panel (1).setTopLeftPosition (420, 0);
    ferrin::testing::DesktopMouse mouse (both);

    const auto start = rowCentre ("kick.wav", both, 0);
    mouse.press (start);
    // The mouse goes in steps of 20 pixels, with a slight drift downwards, so that the rows see a
    // movement that grows into a drag and not one single jump.
    for (int x = start.x; x < 640; x += 20)
        mouse.move ({ x, start.y + (x - start.x) / 10 });
    mouse.move ({ 640, 150 });
    EXPECT_TRUE (both.isDragAndDropActive());
    EXPECT_EQ (table (0).getNumSelectedRows(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return panel (1).getDropOverlay().isVisible(); }, 3000));
    EXPECT_EQ (panel (1).getDropOverlay().headline, "Copy 1 item to \n/B\n on " + stack.devices.getChild (0)[IDs::name].toString());
    mouse.release ({ 640, 150 });

    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 1; }));
    EXPECT_EQ (stack.manager().getTasks()[0]->type, FerrinTaskType::move);
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.sampleFile ("/B/kick.wav").has_value(); }));
    // Checked without another wait: by the time the file is at its new place, the old one has to
    // be gone.
    EXPECT_FALSE (stack.sim.sampleFile ("/A/kick.wav").has_value());
    ASSERT_TRUE (shows ("/B", { "kick.wav" }, 1));
    // The drag image fades out on a window of its own: let it go before the display does.
    EXPECT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    // Detaches the panels without deleting them; they belong to the fixture, while this container
    // ends with the test.
    both.removeAllChildren();
}

TEST_F (DeviceExplorerOnSimulator, APanelGoneBeforeTheNewFolderAnswerIsNeverTouched)
{
    ASSERT_TRUE (connect());
    constexpr uint8_t createDirCommand = 0x11; // the sample file system's create-folder request
    // The delay leaves room to destroy the panel between the request and its answer. The fault has
    // to be set before the request is sent.
    stack.sim.addFault (createDirCommand, ferrin::testing::Fault::lateAnswer (300));
    {
        ModalAnswers answers;
        answers.queueName (juce::String ("Late"));
        panel().createFolder();
        // The name was asked for inside createFolder(), so the prepared answers may go at the end
        // of this block although the device has not answered yet.
        ASSERT_EQ (answers.nameRequests.size(), 1u);
    }
    panels.clear();
    // Losing the panel does not cancel the request: the folder still appears on the device.
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.isSampleFolder ("/Late"); }));
    // The answer's callback is posted to the message thread: let it run against the gone panel.
    pumpUntil ([] { return false; }, 600);

    // A failing answer for a gone panel shows nothing either.
    addPanel();
    stack.sim.addFault (createDirCommand, ferrin::testing::Fault::refusal());
    {
        ModalAnswers answers;
        answers.queueName (juce::String ("Refused"));
        panel().createFolder();
    }
    panels.clear();
    pumpUntil ([] { return false; }, 600);
    // The warning hook writes to the fixture's list, which outlives the panels, so a message from
    // an answer that came too late would be found here.
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (DeviceExplorerOnSimulator, HostileNamesStayThemselves)
{
    stack.sim.addSampleFolder ("/h");
    stack.sim.putSampleFile ("/h/a", sample (1)); // the bait that a wrongly read "a:b.wav" would hit
    stack.sim.putSampleFile ("/h/a:b.wav", sample (2));
    stack.sim.putSampleFile ("/h/kick.wav", sample (3));
    stack.sim.putSampleFile ("/h/Kick.wav", sample (4));
    // A hex escape goes on for as long as hex digits follow; the dot ends the second one, so the
    // name holds the two control characters 1 and 27.
    stack.sim.putSampleFile (std::string ("/h/ctl\x01\x1b.wav"), sample (5));
    stack.sim.putSampleFile ("/h/" + std::string (255, 'n'), sample (6));
    // These entries are put into the listing directly: two folders with the names of dots and a
    // file name of 300 characters.
    stack.sim.addListedSampleEntry ("/h", { 0, 0, false, 'D', ".." });
    stack.sim.addListedSampleEntry ("/h", { 0, 0, false, 'D', "." });
    stack.sim.addListedSampleEntry ("/h", { 0, 1000, false, 'F', std::string (300, 'm') });
    ASSERT_TRUE (connect());
    ferrin::testing::DesktopWindow window ({ &panel() }, 420, 320);
    table().setPath ("/h");
    // Six stored files and three listed entries make 9 rows. Comparing with the cache shows that
    // none was dropped or renamed on the way to the table.
    ASSERT_TRUE (pumpUntil ([&] { return table().getNumRows() >= 9 && table().getRows() == stack.cache.getSampleListing ("/h"); }));

    // Shown as text, as the device's character set lets them arrive ("a:b.wav" as "a?b.wav").
    EXPECT_GE (rowOf ("a?b.wav"), 0);
    EXPECT_GE (rowOf (juce::String (std::string (255, 'n'))), 0);
    for (const auto& row : table().getRows())
    {
        // With no existing component passed in, the table makes a new cell and the caller owns it,
        // hence the unique_ptr.
        std::unique_ptr<juce::Component> cell (table().refreshComponentForCell (rowOf (row.name), 2, false, nullptr));
        auto* label = dynamic_cast<TableSmallLabel*> (cell.get());
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), row.name);
    }

    // Never entered.
    for (const auto* name : { "..", "." })
    {
        table().returnKeyPressed (rowOf (name));
        // The event is built by hand with a click count of 2, since the handler is called without
        // a mouse.
        table().cellDoubleClicked (rowOf (name), 2,
                                   juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0, &table(),
                                                     &table(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false));
        EXPECT_EQ (table().getPath(), "/h") << name;
    }

    // Renamed and deleted as themselves: the entry of the other case stays.
    {
        std::unique_ptr<TableSmallLabel> label (dynamic_cast<TableSmallLabel*> (table().refreshComponentForCell (rowOf ("Kick.wav"), 2, false, nullptr)));
        // The label is changed silently and the handler is then called once by hand, so that a
        // single rename is sent.
        label->setText ("Kick2.wav", juce::dontSendNotification);
        table().labelTextChanged (label.get());
        ASSERT_TRUE (pumpUntil ([&] { return stack.sim.sampleFile ("/h/Kick2.wav").has_value(); }));
        EXPECT_TRUE (stack.sim.sampleFile ("/h/kick.wav").has_value());
    }
    // Returns once the question has been answered, not when the file is gone, so the callers wait
    // for the result on the device or for a warning.
    const auto remove = [&] (const juce::String& name) {
        table().selectRow (rowOf (name));
        ModalAnswers answers;
        answers.queueQuestion (1);
        table().deleteKeyPressed (rowOf (name));
    };
    remove ("kick.wav");
    ASSERT_TRUE (pumpUntil ([&] { return ! stack.sim.sampleFile ("/h/kick.wav").has_value(); }));
    EXPECT_TRUE (stack.sim.sampleFile ("/h/Kick2.wav").has_value());

    // A name the device's characters cannot carry is refused by the device, and nothing else is hit.
    ASSERT_TRUE (pumpUntil ([&] { return rowOf ("a?b.wav") >= 0; }));
    remove ("a?b.wav");
    ASSERT_TRUE (pumpUntil ([&] { return warnings.contains ("Error removing file: Couldn't remove file on device"); }));
    // Neither the file whose name is the part before the colon nor the one that was shown under
    // the changed name may have been touched.
    EXPECT_TRUE (stack.sim.sampleFile ("/h/a").has_value());
    EXPECT_TRUE (stack.sim.sampleFile ("/h/a:b.wav").has_value());

    // Saved to the computer: inside the chosen folder, under harmless names.
    const auto chosen = scratch.folder.getChildFile ("chosen");
    chosen.createDirectory();
    ASSERT_TRUE (pumpUntil ([&] { return rowOf ("Kick2.wav") >= 0; }));
    // Takes in the dot entries and the overlong name as well, so the save has to cope with all of
    // them in one go.
    table().selectRangeOfRows (0, table().getNumRows() - 1);
    {
        ModalAnswers answers;
        answers.queueFiles ({ chosen });
        table().saveToComputer();
    }
    ASSERT_TRUE (pumpUntil (
        [&] {
            const auto tasks = stack.manager().getTasks();
            // Any status from done upwards counts as ended, so a job that did not succeed does not
            // hold up the wait. The check for an empty list is needed because all_of is true for
            // no jobs at all.
            return ! tasks.empty() && std::all_of (tasks.begin(), tasks.end(), [] (const auto& t) { return t->status.load() >= FerrinTaskStatus::done; });
        },
        60000));
    juce::StringArray saved;
    // Only finished jobs are collected, and just two names are required of them; the hostile
    // entries are free to fail.
    for (const auto& task : stack.manager().getTasks())
        if (task->status.load() == FerrinTaskStatus::done)
            saved.add (task->source.name);
    EXPECT_TRUE (saved.contains ("Kick2.wav")) << saved.joinIntoString ("|");
    EXPECT_TRUE (saved.contains ("a")) << saved.joinIntoString ("|");

    // The search starts one level above the chosen folder, so a file saved through ".." would turn
    // up here, beside the folder and not in it.
    for (const auto& file : scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        if (file == scratch.folder.getChildFile ("jobtmp") || file.isAChildOf (scratch.folder.getChildFile ("jobtmp")))
            continue;
        EXPECT_TRUE (file == chosen || file.isAChildOf (chosen)) << file.getFullPathName();
        const auto name = file.getFileName();
        EXPECT_TRUE (name != ".." && name != "." && name.isNotEmpty()) << file.getFullPathName();
        // Characters below 32 must have been replaced on the way: the 1 and 27 in the "ctl" name
        // would fail here.
        for (auto c : name)
            EXPECT_GE ((int) c, 32) << file.getFullPathName();
    }
}
} // namespace
