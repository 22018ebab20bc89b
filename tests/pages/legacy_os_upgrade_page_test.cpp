/*
 * Sends .syx files from the legacy upgrade page to a virtual MIDI port pair and compares what
 * arrives with the file. A test opens the page, drops a file on it and calls the send button's
 * handler; the sending then runs in the background while the message loop is pumped until the page
 * is no longer busy. The fixture records the received messages and the pauses the sender asks for,
 * both under one mutex, and replaces the file checks with verdicts that the tests set. The later
 * tests cover the instructions, the drag rules and the layout in normal and recovery mode.
 */
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"

#include <mutex>

#include "device_link/virtual_midi_ports.h"
#include "state/identifiers.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/stuck_fifo_reader.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using ferrin::testing::pumpUntil;
using norvane::midi_rpc::VirtualMidiPortBackend;

// Makes one system exclusive message of exactly the given length, framing bytes included: 0xF0
// opens it and 0xF7 closes it. The length must be at least 2, and the fill must stay below 0x80,
// because data bytes inside such a message have seven bits.
Bytes message (size_t length, uint8_t fill)
{
    Bytes bytes (length, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// Checks with fixed verdicts: every file is an OS image unless told otherwise.
struct Verdicts
{
    bool os = true;
    // The one device type that the type check accepts; it answers no for the others.
    int deviceType = 0;
};

// The virtual backend and its port pair are set up before any page exists, because the page takes
// its outputs from them. The page is made by open() and not by the constructor, so a test can
// first prepare devices, the target machine or more ports.
class LegacyPageTest : public ferrin::testing::LookAndFeelTest
{
protected:
    LegacyPageTest()
    {
        // The temporary file object supplies a unique path and nothing more; the directory has to
        // be created there.
        folder.createDirectory();
        // The page works on these three children of the tree, so they must be present when it is
        // built.
        tree.appendChild (juce::ValueTree (IDs::DEVICES), nullptr);
        tree.appendChild (juce::ValueTree (IDs::LEGACYSYX, { { IDs::osPath, juce::String() } }), nullptr);
        tree.appendChild (juce::ValueTree (IDs::MAINVIEW, { { IDs::page, 0 } }), nullptr);
        // Called for each message that reaches the device side. That can happen on the sending
        // thread while the test reads the list, hence the lock. The bytes are copied because the
        // message is lent for the duration of the call.
        pair->setDeviceReceiver ([this] (const juce::MidiMessage& m) {
            const std::lock_guard lock (receivedMutex);
            received.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        });
    }

    ~LegacyPageTest() override
    {
        // The page goes first, so a send still in progress is over with before its folder is
        // deleted and before the members its callbacks write to are destroyed.
        page.reset();
        folder.deleteRecursively();
    }

    // Both lambdas read the verdicts when they are called and not when the page is built, so a
    // test can change them while the page is open.
    SyxFileChecks checks()
    {
        return { [this] (const juce::String&) { return verdicts.os; },
                 [this] (int type, const juce::MemoryBlock&) { return type == verdicts.deviceType; } };
    }

    // Builds the page, replacing an earlier one, and swaps the sender's pause for a recorder: the
    // pauses take no time and their lengths can be checked. This has to happen before a send
    // starts. Tests read the recorded pauses without the lock, which is fine once the page is no
    // longer busy.
    LegacyOSUpgradePage& open()
    {
        page = std::make_unique<LegacyOSUpgradePage> (tree, checks());
        page->setBounds (0, 0, 800, 700);
        page->sender.sleep = [this] (int ms) {
            const std::lock_guard lock (receivedMutex);
            sleeps.push_back (ms);
        };
        return *page;
    }

    // A second write under the same name replaces the content, so a test that needs different
    // files has to pass different names.
    juce::File write (const Bytes& bytes, const juce::String& name = "os.syx")
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Goes through the calls of a real drag in their order: the page is asked whether it wants the
    // file, then the drag enters, then it drops. A page must be open. If the file is refused, the
    // ASSERT leaves this helper but not the test.
    void drop (const juce::File& file)
    {
        const juce::StringArray files (file.getFullPathName());
        ASSERT_TRUE (page->isInterestedInFileDrag (files));
        page->fileDragEnter (files, 10, 10);
        page->filesDropped (files, 10, 10);
    }

    // Returns a copy made under the lock, so the caller can examine it while more messages arrive.
    std::vector<Bytes> receivedMessages()
    {
        const std::lock_guard lock (receivedMutex);
        return received;
    }

    juce::ValueTree legacySyx() { return tree.getChildWithName (IDs::LEGACYSYX); }
    juce::ValueTree mainView() { return tree.getChildWithName (IDs::MAINVIEW); }
    juce::ValueTree devices() { return tree.getChildWithName (IDs::DEVICES); }

    ferrin::testing::ScopedLogCapture log;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    // Makes the virtual backend the one in use for as long as this member lives. It is declared
    // before the page and so outlasts it.
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };
    // The first port pair made, so "Interface" is the first entry of the page's output selector
    // and has the id 1.
    std::unique_ptr<norvane::midi_rpc::VirtualMidiPortPair> pair = backend->createPortPair ("Interface");
    juce::TemporaryFile temporaryFolder;
    juce::File folder { temporaryFolder.getFile() };
    juce::ValueTree tree { "TREE" };
    Verdicts verdicts;
    // Guards both lists below, which are filled during a send.
    std::mutex receivedMutex;
    std::vector<Bytes> received;
    std::vector<int> sleeps;
    std::unique_ptr<LegacyOSUpgradePage> page;
};

TEST_F (LegacyPageTest, SendsTheFileByteForByteToTheChosenOutput)
{
    const auto first = message (12, 0x21);
    const auto second = message (300, 0x42);
    Bytes file = first;
    // The file is 12 + 300 = 312 bytes without anything between the messages. The sender has to
    // split it at the framing bytes, so that two messages arrive.
    file.insert (file.end(), second.begin(), second.end());

    auto& p = open();
    EXPECT_EQ (p.outputSelector.getText(), "Interface");
    EXPECT_FALSE (p.sendButton.isEnabled());
    drop (write (file));
    EXPECT_EQ (legacySyx()[IDs::osPath].toString(), folder.getChildFile ("os.syx").getFullPathName());
    EXPECT_EQ (p.fileField.getText(), folder.getChildFile ("os.syx").getFullPathName());
    EXPECT_TRUE (p.sendButton.isEnabled());

    // Calls the handler directly, which works whether or not the button is enabled; the checks of
    // isEnabled() around it cover that side. The page is busy as soon as the handler returns.
    p.sendButton.onClick();
    EXPECT_TRUE (p.isBusy());
    EXPECT_TRUE (p.overlay.isVisible());
    EXPECT_TRUE (p.cancelButton.isVisible());
    EXPECT_FALSE (p.sendButton.isEnabled());
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));

    EXPECT_EQ (receivedMessages(), (std::vector<Bytes> { first, second }));
    // Pauses belong to recovery mode; a normal send goes through without one.
    EXPECT_TRUE (sleeps.empty());
    EXPECT_TRUE (p.hasSentAFile());
    EXPECT_EQ (p.lastFileLabel.getText(), "os.syx");
    EXPECT_TRUE (p.lastSentLabel.isVisible());
    EXPECT_TRUE (p.sendButton.isEnabled());
    // The port is closed again after the send, so that other users of the interface can open it.
    EXPECT_EQ (pair->getOpenOutputCount(), 0);
}

TEST_F (LegacyPageTest, InRecoveryModeItWaitsAfterEveryMessage)
{
    Bytes file = message (8, 0x01);
    const auto second = message (1024, 0x02);
    file.insert (file.end(), second.begin(), second.end());

    auto& p = open();
    // Recovery mode takes two steps: the link shows a question page, and its "yes" button switches
    // the mode and hides the question again.
    p.startupMenuLink.onClick();
    EXPECT_TRUE (p.recoveryPage.isVisible());
    p.recoveryPage.yesButton.onClick();
    EXPECT_TRUE (p.isInRecoveryMode());
    EXPECT_FALSE (p.recoveryPage.isVisible());
    EXPECT_TRUE (p.recoveryHeading.isVisible());
    EXPECT_FALSE (p.step3.isVisible());

    drop (write (file));
    p.sendButton.onClick();
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));
    EXPECT_EQ (receivedMessages().size(), 2u);
    // The pauses fit the time the bytes take on a MIDI cable: at 31250 baud and ten bits per byte,
    // one byte needs 0.32 ms. So 8 bytes take 2.56 ms, recorded as 3, and 1024 bytes take 327.68
    // ms, recorded as 328. The last message is followed by a pause too.
    EXPECT_EQ (sleeps, (std::vector<int> { 3, 328 }));
}

TEST_F (LegacyPageTest, AnOutputThatRefusesToOpenReturnsThePageToIdle)
{
    auto& p = open();
    drop (write (message (8, 0x01)));
    pair->setInUse (true);
    // Nothing is pumped after the click: a refused port is dealt with inside the handler, and the
    // page is idle again when it returns. No device is connected to this output, so there is
    // nobody whose release would be worth waiting for.
    p.sendButton.onClick();
    EXPECT_FALSE (p.isBusy());
    EXPECT_FALSE (p.overlay.isVisible());
    EXPECT_FALSE (p.cancelButton.isVisible());
    EXPECT_TRUE (p.sendButton.isEnabled());
    EXPECT_TRUE (p.closeButton.isEnabled());
    EXPECT_FALSE (p.hasSentAFile());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't open midi output due to exception: MIDI Device already in use"));
    EXPECT_TRUE (receivedMessages().empty());
}

TEST_F (LegacyPageTest, WaitsForTheDeviceItDisconnectedToReleaseItsPort)
{
    // The device node names the same output as the one the page will send to, and it is the target
    // machine. That is what makes the page disconnect it before sending an OS file.
    auto device = juce::ValueTree (IDs::DEVICE, { { IDs::deviceIndex, 4242 }, { IDs::midiOutputName, "Interface" }, { IDs::midiOutputIdentifier, pair->getOutputInfo().identifier } });
    devices().appendChild (device, nullptr);
    legacySyx().setProperty (IDs::targetMachine, 4242, nullptr);
    pair->setInUse (true); // the device's link holds the port until it is retired

    auto& p = open();
    drop (write (message (8, 0x01)));
    p.sendButton.onClick();
    // The device node is gone when the handler returns, but the port is still held. The page
    // therefore stays busy and keeps waiting, where the test above gives up at once.
    EXPECT_EQ (devices().getNumChildren(), 0);
    EXPECT_TRUE (p.isBusy());
    // Frees the port from the message loop, which the next line pumps. The single message then
    // arrives and no failure to open is logged.
    juce::Timer::callAfterDelay (300, [this] { pair->setInUse (false); });
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));
    EXPECT_EQ (receivedMessages().size(), 1u);
    EXPECT_FALSE (log.sink().anyContaining ("Couldn't open midi output"));
}

TEST_F (LegacyPageTest, ANonOsFileLeavesTheTargetDeviceConnected)
{
    // The verdict decides whether the target is disconnected: with a file that is not an OS the
    // device node survives the send, and step 4 asks to check the reception in place of naming the
    // upgrade menu.
    verdicts.os = false;
    devices().appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::deviceIndex, 7 }, { IDs::midiOutputName, "Interface" } }), nullptr);
    legacySyx().setProperty (IDs::targetMachine, 7, nullptr);
    auto& p = open();
    drop (write (message (8, 0x01)));
    EXPECT_EQ (p.step4.getText(), "4. On your device, make sure the .syx file is received correctly.");
    p.sendButton.onClick();
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));
    EXPECT_EQ (devices().getNumChildren(), 1);
    EXPECT_EQ (receivedMessages().size(), 1u);
}

TEST_F (LegacyPageTest, AFileThatCouldNotBeReadIsNotShownAsSent)
{
    auto& p = open();
    const auto file = write (message (8, 0x01));
    drop (file);
    // Deleted after the drop, so the page has accepted the path and the failure comes when the
    // send opens the file. The send still ends normally, and the page must not take that for
    // success.
    file.deleteFile();
    p.sendButton.onClick();
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));
    EXPECT_FALSE (p.hasSentAFile());
    EXPECT_FALSE (p.lastSentLabel.isVisible());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Failed to open file: os.syx"));
}

TEST_F (LegacyPageTest, DestroyedWhileSendingItStaysClean)
{
    Bytes file;
    // Fifty messages with a pause of 5 ms each take at least 250 ms, long enough for the page to
    // be destroyed in the middle.
    for (int i = 0; i < 50; ++i)
    {
        const auto m = message (64, 0x05);
        file.insert (file.end(), m.begin(), m.end());
    }
    auto& p = open();
    std::atomic<bool> sendingStarted { false };
    // Replaces the recorder from open() with a real pause that also tells the test that the send
    // has begun. It is called in recovery mode, which is why the test switches to that mode before
    // sending.
    p.sender.sleep = [&sendingStarted] (int) {
        sendingStarted = true;
        juce::Thread::sleep (5);
    };
    p.startupMenuLink.onClick();
    p.recoveryPage.yesButton.onClick();
    drop (write (file));
    p.sendButton.onClick();
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return sendingStarted.load(); }));
    // Destroys the page while its task is between messages. The reference p is dangling from here
    // on and must not be used.
    page.reset();
    // A completion posted by the task finds no page.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Fewer than 50 messages show that the task was cut short and did not run to its end behind
    // the destructor.
    EXPECT_LT (receivedMessages().size(), 50u);
}

TEST_F (LegacyPageTest, ClosingReturnsToThePreviousPage)
{
    // Plays the parent that shows the page, so that the test can see the page remove itself from
    // it.
    juce::Component viewer;
    mainView().setProperty (IDs::previousPage, 0, nullptr);
    mainView().setProperty (IDs::page, 5, nullptr);
    auto& p = open();
    viewer.addAndMakeVisible (p);
    p.startupMenuLink.onClick();
    p.recoveryPage.yesButton.onClick();

    p.closeButton.onClick();
    // Closing swaps the two properties: page 5 with previous page 0 becomes page 0 with previous
    // page 5. It also leaves recovery mode, so the page starts in its normal layout when it is
    // shown again.
    EXPECT_EQ ((int) mainView()[IDs::page], 0);
    EXPECT_EQ ((int) mainView()[IDs::previousPage], 5);
    EXPECT_EQ (p.getParentComponent(), nullptr);
    EXPECT_FALSE (p.isInRecoveryMode());
    EXPECT_EQ (p.recoveryHeading.getParentComponent(), nullptr);
    EXPECT_TRUE (p.step3.isVisible());
}

TEST_F (LegacyPageTest, TheOutputFollowsTheTargetDeviceAndSetsIt)
{
    // Created before open(), so the page lists it: "Interface" has the id 1 and "Device B" the id
    // 2. The pair has to live to the end of the test, because the port exists through it.
    auto other = backend->createPortPair ("Device B");
    devices().appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::deviceIndex, 99 }, { IDs::midiOutputName, "Device B" }, { IDs::midiOutputIdentifier, other->getOutputInfo().identifier } }),
                           nullptr);
    legacySyx().setProperty (IDs::targetMachine, 99, nullptr);
    auto& p = open();
    EXPECT_EQ (p.outputSelector.getText(), "Device B");

    p.outputSelector.setSelectedId (1, juce::sendNotificationSync);
    // No device node uses "Interface", so choosing it sets the target to 0. Choosing "Device B"
    // finds the node with that output and sets its index, 99.
    EXPECT_EQ ((int) legacySyx()[IDs::targetMachine], 0);
    p.outputSelector.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) legacySyx()[IDs::targetMachine], 99);
}

TEST_F (LegacyPageTest, InstructionsFollowTheDeviceTypeOfTheFile)
{
    struct Case
    {
        bool os;
        int type;
        const char* step2Start;
        const char* step4;
    };
    // Step 2 follows the device type alone, step 4 the type and the OS verdict together. Types 17
    // and 15 share the CONFIG MENU text in step 2, but 15 is not an OS here and gets the general
    // step 4.
    const Case cases[] = {
        { true, 17, "2. On your device, navigate to CONFIG MENU", "4. On your device, navigate to CONFIG MENU > UPGRADE" },
        { false, 15, "2. On your device, navigate to CONFIG MENU", "4. On your device, make sure the .syx file is received correctly." },
        { true, 3, "2. On your device, navigate to GLOBAL SETTINGS", "4. On your device, navigate to GLOBAL SETTINGS > SYSTEM > OS UPGRADE" },
    };
    auto& p = open();
    for (const auto& c : cases)
    {
        // Set before the drop, since the page judges the file while it handles the drop. Each file
        // has a name of its own, such as "17.syx", so the stored path changes in every round.
        verdicts = { c.os, c.type };
        drop (write (message (8, 0x01), juce::String (c.type) + ".syx"));
        EXPECT_TRUE (p.step2.getText().startsWith (c.step2Start)) << c.type;
        EXPECT_EQ (p.step4.getText(), c.step4) << c.type;
    }
}

// The instructions come from the file's header, read on the message thread: the whole file was
// read there, and a FIFO named ".syx" stopped the window for good.
TEST_F (LegacyPageTest, AFifoNamedSyxIsNeverOpened)
{
    auto& p = open();
    // Opening a FIFO for reading blocks until somebody opens it for writing, so a page that tried
    // would hang. The helper reports afterwards whether it had to free such a reader.
    ferrin::testing::StuckFifoReader fifo (folder.getChildFile ("pipe.syx"));
    ASSERT_TRUE (fifo.wasMade());
    const auto before = p.step4.getText();
    drop (folder.getChildFile ("pipe.syx"));
    EXPECT_FALSE (fifo.hadToRelease()) << "the page waited on the FIFO";
    // With no header to read the device type stays unknown, and the instructions are left as they
    // were.
    EXPECT_EQ (p.step4.getText(), before);
}

TEST_F (LegacyPageTest, RefusesDragsOfOtherFiles)
{
    auto& p = open();
    // Three reasons to refuse: more than one file, another extension, and a file that is called
    // "syx" but has no extension.
    for (const auto& files : { juce::StringArray ("/a/b.syx", "/a/c.syx"), juce::StringArray ("/a/b.txt"), juce::StringArray ("/a/syx") })
        EXPECT_FALSE (p.isInterestedInFileDrag (files)) << files.joinIntoString (",");
    // Kinds are told without regard to case, as at every other door.
    EXPECT_TRUE (p.isInterestedInFileDrag ({ "/a/b.SYX" }));
}

// Bounds of the two layouts in an 800 x 700 page: x1 = 144, y1 = 102.
TEST_F (LegacyPageTest, LaysOutTheNormalAndTheRecoveryMode)
{
    auto& p = open();
    struct Expected
    {
        juce::Component* component;
        juce::Rectangle<int> normal, recovery;
    };
    // An empty rectangle means that the component gets no place in that mode. Send moves down by
    // 44, from 478 to 522, to make room for the longer recovery steps. The progress bar starts 44
    // lower as well but still ends at 582, as its height drops from 60 to 16.
    const Expected table[] = {
        { &p.overlay, { 0, 32, 800, 668 }, { 0, 32, 800, 668 } },
        { &p.title, { 144, 134, 400, 40 }, { 144, 134, 400, 40 } },
        { &p.closeButton, { 655, 96, 36, 36 }, { 655, 96, 36, 36 } },
        { &p.recoveryHeading, {}, { 144, 168, 512, 12 } },
        { &p.step1, p.step1.getBounds(), { 144, 198, 512, 28 } }, // normal: see TextsGetTheRoomTheyNeed
        { &p.startupMenuLink, p.startupMenuLink.getBounds(), {} },
        { &p.fileField, { 152, 236, 408, 20 }, { 152, 236, 408, 20 } },
        { &p.browseButton, { 572, 231, 84, 32 }, { 572, 231, 84, 32 } },
        { &p.step2, { 144, 282, 512, 48 }, {} },
        { &p.recoveryStep2, {}, { 144, 276, 512, 48 } },
        { &p.step3, { 144, 330, 512, 28 }, { 144, 330, 512, 28 } },
        { &p.recoveryStep3, {}, { 144, 324, 512, 48 } },
        { &p.recoveryStep4, {}, { 144, 378, 512, 28 } },
        { &p.outputSelector, { 144, 362, 512, 32 }, { 144, 410, 512, 32 } },
        { &p.step4, { 144, 406, 512, 32 }, {} },
        { &p.step5, { 144, 438, 512, 32 }, {} },
        { &p.recoveryStep5, {}, { 144, 454, 512, 32 } },
        { &p.sendButton, { 350, 478, 100, 24 }, { 350, 522, 100, 24 } },
        { &p.cancelButton, { 350, 478, 100, 24 }, { 350, 522, 100, 24 } },
        { &p.progressBar, { 144, 522, 512, 60 }, { 144, 566, 512, 16 } },
    };
    // The difference of the pointers is the row number, which identifies a component that has no
    // name.
    for (const auto& e : table)
        EXPECT_EQ (e.component->getBounds(), e.normal) << "normal " << e.component->getName() << " " << (&e - table);

    p.startupMenuLink.onClick();
    // The question page is checked between the two modes, as it is visible just until "yes" is
    // clicked.
    EXPECT_EQ (p.recoveryPage.getBounds(), juce::Rectangle<int> (144, 134, 512, 464));
    p.recoveryPage.yesButton.onClick();
    for (const auto& e : table)
    {
        // The normal step 3 keeps its place while hidden.
        EXPECT_EQ (e.component->getBounds(), e.recovery) << "recovery " << (&e - table);
    }
}

// Every text of the page has the room it is drawn in: the link beside step 1 whole, and the rows
// that appear after a send as high as their text.
TEST_F (LegacyPageTest, TextsGetTheRoomTheyNeed)
{
    auto& p = open();
    const auto widthOf = [] (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); };
    EXPECT_EQ (p.step1.getY(), 198);
    EXPECT_EQ (p.step1.getX(), 144);
    EXPECT_GE ((float) p.step1.getWidth(), widthOf (p.step1.getFont(), p.step1.getText()));
    EXPECT_EQ (p.startupMenuLink.getX(), p.step1.getRight());
    // The text column starts at 144 and is 512 wide, so step 1 and the link beside it have to end
    // by 656 together.
    EXPECT_LE (p.startupMenuLink.getRight(), 144 + 512);
    EXPECT_EQ (p.startupMenuLink.getHeight(), 16);
    EXPECT_GE ((float) p.startupMenuLink.getWidth(), widthOf (juce::Font(), p.startupMenuLink.getButtonText())) << "the link whole";
    EXPECT_EQ (p.startupMenuLink.getTooltip(), "");

    // The note and the two labels for the last file appear after a finished send, so one has to be
    // made before they can be measured.
    drop (write (message (12, 0x21)));
    p.sendButton.onClick();
    ASSERT_TRUE (pumpUntil ([&p] { return ! p.isBusy(); }));
    ASSERT_TRUE (p.noteLabel.isVisible());
    for (auto* label : { &p.noteLabel, &p.lastSentLabel, &p.lastFileLabel })
    {
        SCOPED_TRACE (label->getText());
        EXPECT_GE ((float) label->getHeight(), label->getFont().getHeight()) << "descenders inside the row";
    }
    EXPECT_GE ((float) p.noteLabel.getWidth(), widthOf (p.noteLabel.getFont(), p.noteLabel.getText()));
    // The area below the top 32 pixels is 668 high and the panel 544, so the centred panel starts
    // at (668 - 544) / 2 + 32 = 94. Adding 532 gives 626, which is 12 above its lower edge at 638.
    EXPECT_LE (p.noteLabel.getBottom(), (668 - 544) / 2 + 32 + 532) << "inside the panel";
}

// In a window as low as 600 pixels the panel moves up and leaves the footer strip uncovered, in both
// modes; the layout keeps its shape.
TEST_F (LegacyPageTest, ALowWindowKeepsThePanelClearOfTheFooter)
{
    auto& p = open();
    // Taken at a height of 700, before the page is made lower, to compare the horizontal position
    // afterwards.
    const auto highTitle = p.title.getBounds();
    p.setBounds (0, 0, 800, 600);
    const auto footerTop = 600 - LegacyOSUpgradePage::footerKeptClear;
    // Used once per mode. The overlay is left out because it covers the footer strip by design,
    // and components without bounds have no place in the current mode. The close button is checked
    // at the top, since moving the panel up could push it out of the window.
    const auto clearOfTheFooter = [&] {
        for (auto* child : p.getChildren())
            if (child->isVisible() && child != &p.overlay && ! child->getBounds().isEmpty())
                EXPECT_LE (child->getBottom(), footerTop) << child->getName() << " " << child->getBounds().toString();
        EXPECT_GE (p.closeButton.getY(), 0);
        // The panel itself: its outline, which nothing else on the page is drawn in below Send.
        const auto image = ferrin::testing::paintComponent (p);
        // The search is limited to the strip below Send, so the bounds it returns count from that
        // strip's top. The button's bottom is added back below to get a position on the page.
        const auto outline = ferrin::testing::boundsOfColour (image.getClippedImage ({ 0, p.sendButton.getBottom(), 800, 600 - p.sendButton.getBottom() }),
                                                              juce::Colour (0xff646464));
        ASSERT_FALSE (outline.isEmpty());
        EXPECT_LE (p.sendButton.getBottom() + outline.getBottom(), footerTop) << "the panel's outline";
    };
    clearOfTheFooter();
    EXPECT_EQ (p.title.getX(), highTitle.getX());
    // In the tall window the close button is at 96 and the title at 134, which is the same -38:
    // the parts have kept their distances.
    EXPECT_EQ (p.closeButton.getY() - p.title.getY(), -38) << "moved as a whole";

    // Recovery mode puts Send and the progress bar lower than normal mode does, so it is checked
    // separately in the same low window.
    p.startupMenuLink.onClick();
    p.recoveryPage.yesButton.onClick();
    clearOfTheFooter();
}
} // namespace
