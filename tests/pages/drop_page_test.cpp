#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "jobs/import_choices.h"
#include "pages/drop/drop_page.h"
#include "state/identifiers.h"
#include "syx_files.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/recording_facade.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/snapshot_folder.h"
#include "testing/unprivileged_scope.h"

namespace
{
// Data listings by folder; "/samples" counts as listed when it has entries.
class FakeListings : public ListingCacheIfc
{
public:
    std::vector<FileListingEntry> getSampleListing (const juce::String&) override { return {}; }
    std::vector<FileListingEntry> getRawListing (const juce::String&) override { return {}; }
    std::vector<DataListingEntry> getDataListing (const juce::String& path) override { return data[path]; }
    bool hasListing (int fsType, const juce::String& path) override { return fsType == 2 && data.count (path) > 0; }
    void addListener (Listener* l) override { listeners.insert (l); }
    void removeListener (Listener* l) override { listeners.erase (l); }
    size_t getNumPendingRequests() override { return pending; }
    void requestRefresh (int fsType, const juce::String& path) override { refreshes.add (juce::String (fsType) + " " + path); }

    // Slots 1..count of a folder, free and writable where listed in `free`.
    void setSlots (const juce::String& folder, int count, std::set<int> free)
    {
        auto& entries = data[folder];
        entries.clear();
        for (int slot = 1; slot <= count; ++slot)
            entries.push_back ({ juce::String (slot), slot, 0, false, free.count (slot) == 0, true, true });
    }

    std::map<juce::String, std::vector<DataListingEntry>> data;
    std::set<Listener*> listeners;
    size_t pending = 0;
    juce::StringArray refreshes;
};

// Keeps every call with its arguments.
class ArgumentsFacade : public ferrin::testing::RecordingFacade
{
public:
    void upgradeOs (Locurl osFile, const int& deviceIndex) override
    {
        log.add ("upgradeOs " + juce::String (deviceIndex) + " " + osFile.getFullPath());
    }
    // Queues the upload's task as the real facade does, announced from inside the call.
    void download (int deviceIndex, std::string devicePath, std::string computerPath) override
    {
        log.add ("download " + juce::String (deviceIndex) + " " + juce::String (devicePath) + " "
                 + juce::File (juce::String (computerPath)).getFileName());
        add (FerrinTaskType::sample, Locurl::fromFile (juce::File (juce::String (computerPath))),
             Locurl (deviceIndex, juce::String (devicePath), "", true, 0));
    }
    void sendSpecialFilesInFolder (Locurl file, const Target& target) override
    {
        log.add ("special " + file.getFullPath() + " -> " + target.destinationPath + " root " + target.sourceRoot);
    }
    juce::StringArray log;
};

struct Capabilities
{
    int productType = 14;
    bool dataWrite = false, sampleWrite = false, rawWrite = false, osUpgrade = false, writeOnly = false;
};

class DropPageTest : public ferrin::testing::LookAndFeelTest
{
protected:
    DropPageTest()
    {
        root.appendChild (devices, nullptr);
        root.appendChild (legacy, nullptr);
        root.appendChild (mainView, nullptr);
        page.setSize (800, 500);
    }

    juce::ValueTree addDevice (const Capabilities& c, int index = 3)
    {
        juce::ValueTree device ("DEVICE");
        device.setProperty (IDs::deviceIndex, index, nullptr);
        device.setProperty (IDs::productType, c.productType, nullptr);
        device.setProperty ("dataWriteWritePartial", c.dataWrite, nullptr);
        device.setProperty ("fsWriteFile", c.sampleWrite, nullptr);
        device.setProperty ("fsRawWriteFile", c.rawWrite, nullptr);
        device.setProperty ("fsOpenFileWriter", c.writeOnly, nullptr);
        device.setProperty ("fsReadDir", ! c.writeOnly, nullptr);
        for (auto* method : { "osUpgradeEnd", "osUpgradeWrite", "osUpgradeStart" })
            device.setProperty (method, c.osUpgrade, nullptr);
        devices.appendChild (device, nullptr);
        device.setProperty (IDs::connected, true, nullptr);
        return device;
    }

    juce::File file (const juce::String& relative, const juce::MemoryBlock& bytes = juce::MemoryBlock ("x", 1))
    {
        auto f = folder.getFile().getChildFile (relative);
        f.getParentDirectory().createDirectory();
        // Written in place: a temporary file beside it would exceed a 255-byte name.
        f.deleteFile();
        f.appendData (bytes.getData(), bytes.getSize());
        return f;
    }

    juce::String path (const juce::String& relative) { return folder.getFile().getChildFile (relative).getFullPathName(); }

    // A dropped folder is walked off the message thread: the drop is over once its files are sent.
    void drop (const juce::StringArray& paths)
    {
        page.fileDragEnter (paths, 10, 10);
        page.filesDropped (paths, 10, 10);
        EXPECT_TRUE (ferrin::testing::pumpUntil ([this] { return ! page.isHandlingDrop(); }));
    }

    juce::ValueTree root { "ROOT" }, devices { IDs::DEVICES }, legacy { IDs::LEGACYSYX }, mainView { IDs::MAINVIEW };
    FakeListings listings;
    ArgumentsFacade facade;
    juce::TemporaryFile folderName;
    struct Folder
    {
        juce::File dir = juce::File::createTempFile ("drop");
        Folder() { dir.createDirectory(); }
        ~Folder() { dir.deleteRecursively(); }
        juce::File getFile() const { return dir; }
    } folder;
    DropPage page { devices, legacy, facade, mainView, listings };
};

TEST_F (DropPageTest, WhichDragsAreAccepted)
{
    file ("v1.2/kick.wav");
    file ("v1.2/a.mrprj");
    file ("plain/readme.txt");
    struct Case
    {
        Capabilities caps;
        bool sampleSlots;
        juce::StringArray relative;
        bool expected;
    };
    const Case cases[] = {
        { {}, false, { "a.syx" }, true }, // no write method: SysEx and zip only
        { {}, false, { "b.ZIP" }, true },
        { {}, false, { "kick.wav" }, false },
        { {}, false, { "plain" }, true },                          // a folder without extension
        { {}, false, { "v1.2" }, false },                          // a folder with one is not
        { { 14, true }, false, { "v1.2/a.mrprj" }, true },         // a file under "v1.2" keeps its own extension
        { { 14, true }, false, { "song.coprj" }, false },          // another family
        { { 14, true }, false, { "x.mrptn" }, false },             // patterns never
        { { 47, true }, false, { "p.ptpst" }, false },             // Pebble:Two presets not into slots
        { { 47, true, false, true }, false, { "p.ptpst" }, true }, // ...but as raw files
        { { 36, true }, false, { "s.fnpst" }, true },              // Fennel +FX takes Fennel presets
        { { 36, true }, false, { "s.fnprj" }, false },
        { { 39, true }, false, { "s.mrprj" }, true },              // Marlin II takes Marlin projects
        { { 14, false, true }, false, { "v1.2/kick.wav" }, true }, // sample writers take audio
        { { 14, false, true }, false, { ".hidden.txt" }, false },
        { { 14, false, true }, false, { "plain/readme.txt" }, false },
        { { 14 }, true, { "KICK.WAV" }, true }, // sample slots, compared in lower case
        // A device that writes raw files and samples takes presets and audio alike, as its text says.
        { { 14, false, true, true }, false, { "v1.2/kick.wav" }, true },
        { { 14, false, true, true }, false, { "p.ptpst" }, true },
        { { 14, false, true, true }, false, { "plain/readme.txt" }, false },
        { { 14, false, false, true }, true, { "KICK.WAV" }, true }, // raw files and sample slots
        { { 14, false, false, true }, true, { "p.pt-pst" }, true },
        { { 14, false, false, true }, false, { "kick.wav" }, false }, // raw files alone: presets only
    };
    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        listings.data.clear();
        if (c.sampleSlots)
            listings.setSlots ("/samples", 4, { 1 });
        addDevice (c.caps);
        juce::StringArray paths;
        for (auto& r : c.relative)
            paths.add (path (r));
        EXPECT_EQ (page.areFilesSupported (paths), c.expected) << c.relative[0] << " on " << c.caps.productType;
    }

    devices.removeAllChildren (nullptr);
    EXPECT_FALSE (page.areFilesSupported ({ path ("a.syx") })) << "no device";
    addDevice ({}, 0);
    EXPECT_FALSE (page.areFilesSupported ({ path ("a.syx") })) << "device index 0 is no device";
}

TEST_F (DropPageTest, AcceptedExtensionsText)
{
    EXPECT_EQ (page.getAcceptedExtensionsText(), "");
    auto device = addDevice ({ 14 });
    EXPECT_EQ (page.getAcceptedExtensionsText(), "Only .syx support");
    device.setProperty ("dataWriteWritePartial", true, nullptr);
    EXPECT_EQ (page.getAcceptedExtensionsText(), ".mrsnd .mrprj .syx");
    device.setProperty ("fsRawWriteFile", true, nullptr);
    EXPECT_EQ (page.getAcceptedExtensionsText(), ".mrsnd .mrprj .pt-pst .ptpst .syx");
    device.setProperty ("fsWriteFile", true, nullptr);
    EXPECT_EQ (page.getAcceptedExtensionsText(), ".mrsnd .mrprj .wav .aiff .aif .flac .ogg .mp3 .zip .pt-pst .ptpst .syx");
    device.setProperty ("fsRawWriteFile", false, nullptr);
    EXPECT_EQ (page.getAcceptedExtensionsText(), ".mrsnd .mrprj .wav .aiff .aif .flac .ogg .mp3 .zip .syx");

    devices.removeAllChildren (nullptr);
    addDevice ({ 39, true });
    EXPECT_EQ (page.getAcceptedExtensionsText(), ".mr2pst .mr2prj .mrsnd .mrprj .syx");
    EXPECT_EQ (page.getStatusText(), "Drop files here\n(.mr2pst .mr2prj .mrsnd .mrprj .syx)");
}

TEST_F (DropPageTest, StatusTextAndTintFollowTheDrag)
{
    EXPECT_EQ (page.getStatusText(), "Select a device to drop to");
    addDevice ({ 14, true });
    const juce::StringArray text { path ("notes.txt") };
    page.fileDragEnter (text, 5, 5);
    EXPECT_EQ (page.getStatusText(), juce::String ("File(s) not supported by ") + "Marlin");
    auto image = ferrin::testing::paintComponent (page);
    auto tint = ferrin::testing::pixelAt (image, 400, 300);
    EXPECT_GT (tint.getRed(), tint.getGreen() + 40) << "tinted red";
    page.fileDragExit (text);
    EXPECT_FALSE (page.isTinted());

    page.fileDragEnter ({ path ("a.mrprj") }, 5, 5);
    EXPECT_EQ (page.getStatusText(), "Ready to drop!");
    page.filesDropped ({ path ("notes.txt") }, 5, 5); // nothing there: a plain file
    EXPECT_FALSE (page.isTinted());
}

// A refused drop says why: the page stays red with the reason for a while (a drop from another
// program arrives with its entry, so the drag's tint alone may never be seen) and the log says it;
// the next drag starts afresh.
TEST_F (DropPageTest, ARefusedDropKeepsShowingWhy)
{
    addDevice ({ 14, true });
    page.setRefusalShownMs (50);
    const auto refusal = juce::String ("File(s) not supported by ") + "Marlin";
    {
        ferrin::testing::ScopedLogCapture log;
        drop ({ path ("notes.txt") });
        EXPECT_TRUE (facade.log.isEmpty());
        EXPECT_EQ (page.getStatusText(), refusal);
        EXPECT_TRUE (page.isTinted());
        EXPECT_TRUE (log.contains (spdlog::level::info, "Refused 1 dropped file(s): not supported by Marlin"));
        const auto refused = ferrin::testing::paintComponent (page);
        const auto tint = ferrin::testing::pixelAt (refused, 400, 300);
        EXPECT_GT (tint.getRed(), tint.getGreen() + 40) << "tinted red";
        ferrin::testing::saveSnapshot (refused, "drop_page_refused_drop");
    }
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return ! page.isTinted(); }));
    EXPECT_TRUE (page.getStatusText().startsWith ("Drop files here"));

    // A drag entering meanwhile decides for itself.
    page.setRefusalShownMs (60000);
    drop ({ path ("notes.txt") });
    EXPECT_TRUE (page.isTinted());
    page.fileDragEnter ({ path ("a.mrprj") }, 5, 5);
    EXPECT_EQ (page.getStatusText(), "Ready to drop!");
    page.fileDragExit ({ path ("a.mrprj") });
    EXPECT_FALSE (page.isTinted());
}

// Files dropped from outside (XDND) reach the page through the window's peer, entry and drop in one:
// an accepted one is sent, a refused one is shown with its reason.
TEST_F (DropPageTest, DropsFromOutsideAreSentOrShownRefused)
{
    file ("kick.wav");
    file ("notes.txt");
    listings.setSlots ("/samples", 4, { 2 });
    addDevice ({ 14, false, true, true });
    page.setRefusalShownMs (60000);
    ferrin::testing::DesktopWindow window ({ &page }, 800, 500);
    auto* peer = page.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto dropFromOutside = [&] (const juce::String& relative) {
        juce::ComponentPeer::DragInfo info;
        info.files.add (path (relative));
        info.position = { 400, 250 };
        return peer->handleDragDrop (info) && ferrin::testing::pumpPostedMessages();
    };

    ASSERT_TRUE (dropFromOutside ("kick.wav"));
    EXPECT_EQ (facade.log.joinIntoString ("\n"), "download 3 /samples/2 kick.wav");
    EXPECT_FALSE (page.isTinted());

    ASSERT_TRUE (dropFromOutside ("notes.txt"));
    EXPECT_EQ (facade.log.size(), 1);
    EXPECT_TRUE (page.isTinted());
    EXPECT_TRUE (page.getStatusText().startsWith ("File(s) not supported by "));
}

TEST_F (DropPageTest, SlotPathsAndTheEmptySlotSearch)
{
    EXPECT_EQ (makeSlotPath ({ 3, SlotCategory::sound }, 2 * 256 + 16), "/soundbanks/C/17");
    EXPECT_EQ (makeSlotPath ({ 3, SlotCategory::project }, 4), "/projects/5");
    EXPECT_EQ (makeSlotPath ({ 3, SlotCategory::sample }, 0), "/samples/1");
    EXPECT_EQ (makeSlotPath ({ 2, SlotCategory::sound }, 5 * 256 + 1), "/presets/2");
    EXPECT_EQ (makeSlotPath ({ 8, SlotCategory::sound }, 0), "/presets/1");

    listings.setSlots ("/projects", 12, { 4, 5, 9 });
    int counter = 0;
    juce::StringArray found;
    while (auto slot = findEmptySlot (listings, { 3, SlotCategory::project }, counter))
    {
        found.add (*slot);
        ++counter;
    }
    EXPECT_EQ (found.joinIntoString (" "), "/projects/4 /projects/5 /projects/9");

    // Bank A full from index 10 on: the search goes on in bank B from the same index.
    listings.setSlots ("/soundbanks/A", 128, { 3 });
    listings.setSlots ("/soundbanks/B", 128, { 3, 12 });
    counter = 10;
    EXPECT_EQ (findEmptySlot (listings, { 3, SlotCategory::sound }, counter).value_or ("none"), "/soundbanks/B/12");
    EXPECT_EQ (counter, 256 + 11);

    // Past bank P nothing is found.
    listings.setSlots ("/soundbanks/P", 128, {});
    counter = 15 * 256;
    EXPECT_FALSE (findEmptySlot (listings, { 3, SlotCategory::sound }, counter));
    counter = 16 * 256;
    EXPECT_FALSE (findEmptySlot (listings, { 3, SlotCategory::sound }, counter));

    // Families 2 and 8 scan the one "/presets" folder, once per bank.
    listings.setSlots ("/presets", 4, { 2 });
    counter = 0;
    EXPECT_EQ (findEmptySlot (listings, { 8, SlotCategory::sound }, counter).value_or ("none"), "/presets/2");
    counter = 2;
    EXPECT_FALSE (findEmptySlot (listings, { 2, SlotCategory::sound }, counter));

    counter = 0;
    EXPECT_FALSE (findEmptySlot (listings, { 3, FileType::kit }, counter)) << "kits have no slot search";
}

TEST_F (DropPageTest, RoutingOfDrops)
{
    const auto imageFor = [] (uint8_t type) { auto b = ferrin::testing::osImageFor (type); return juce::MemoryBlock (b.data(), b.size()); };
    // Product type 14 takes the OS images of the legacy type 10 (Marlin).
    const auto osImage = imageFor (10);
    file ("os.syx", osImage);
    file ("CAPS.SYX", osImage);
    file ("pebble.syx", imageFor (0x0f));
    file ("legacy.syx", juce::MemoryBlock ("\xf0\x43\x00", 3));
    ferrin::testing::writeZip (file ("os.zip"), { "os.syx", "notes.txt" });
    file ("p1.mrprj");
    file ("p2.mrprj");
    file ("p3.mrprj");
    file ("p4.mrprj");
    file ("bass.mrsnd");
    file ("beat.mrptn");
    file ("drums.mrkit");
    file ("two.ptpst");
    file ("kick.wav");

    struct Case
    {
        Capabilities caps;
        bool sampleSlots;
        juce::StringArray relative;
        juce::StringArray expected; // facade calls; "legacy" for the legacy page
    };
    const Case cases[] = {
        { { 14, true, false, false, true }, false, { "os.syx" }, { "upgradeOs 3 " + path ("os.syx") } },
        { { 14, true }, false, { "os.syx" }, { "legacy" } },                         // no OS-upgrade methods
        { { 14, true, false, false, true }, false, { "legacy.syx" }, { "legacy" } }, // no OS image
        { { 14, true, false, false, true }, false, { "os.zip", "p1.mrprj" }, { "upgradeOs 3 " + path ("os.zip") } },
        // An ending is the same whatever its case.
        { { 14, true, false, false, true }, false, { "CAPS.SYX" }, { "upgradeOs 3 " + path ("CAPS.SYX") } },
        // Another model's OS image goes nowhere, neither by the upgrade nor by the legacy page.
        { { 14, true, false, false, true }, false, { "pebble.syx" }, {} },
        { { 14, true }, false, { "pebble.syx" }, {} },
        { { 14, true }, false, { "p1.mrprj", "p2.mrprj", "bass.mrsnd" }, { "download 3 /projects/4 p1.mrprj", "download 3 /projects/5 p2.mrprj", "download 3 /soundbanks/A/1 bass.mrsnd" } },
        { { 14, true }, false, { "beat.mrptn", "drums.mrkit" }, {} }, // skipped without slots
        { { 14, true }, true, { "beat.mrptn", "drums.mrkit", "kick.wav" }, { "download 3 /samples/2 beat.mrptn", "download 3 /samples/3 drums.mrkit", "download 3 /samples/7 kick.wav" } },
        { { 47, true, false, true }, false, { "two.ptpst", "kick.wav" }, { "special " + path ("two.ptpst") + " -> /dest root " + folder.getFile().getFullPathName(), "special " + path ("kick.wav") + " -> /dest root " + folder.getFile().getFullPathName() } },
        // Raw files and sample slots: a preset is no sample and goes to the raw files; audio goes into a slot.
        { { 47, true, true, true }, true, { "two.ptpst", "kick.wav" }, { "special " + path ("two.ptpst") + " -> /dest root " + folder.getFile().getFullPathName(), "download 3 /samples/2 kick.wav" } },
    };

    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        listings.data.clear();
        listings.setSlots ("/projects", 12, { 4, 5, 9 });
        listings.setSlots ("/soundbanks/A", 4, { 1 });
        if (c.sampleSlots)
            listings.setSlots ("/samples", 8, { 2, 3, 7 });
        mainView.setProperty (IDs::page, 1, nullptr);
        legacy.setProperty (IDs::osPath, juce::String(), nullptr);
        addDevice (c.caps);
        page.getDeviceFolderEditor().setText ("/dest", false);
        facade.log.clear();

        juce::StringArray paths;
        for (auto& r : c.relative)
            paths.add (path (r));
        drop (paths);

        if (c.expected == juce::StringArray { "legacy" })
        {
            EXPECT_EQ (legacy[IDs::osPath].toString(), paths[0]);
            EXPECT_EQ (static_cast<int> (legacy[IDs::targetMachine]), 3);
            EXPECT_EQ (devices.getNumChildren(), 0) << "the device is disconnected";
            EXPECT_EQ (static_cast<int> (mainView[IDs::page]), 5);
            EXPECT_EQ (static_cast<int> (mainView[IDs::previousPage]), 0);
            EXPECT_TRUE (facade.log.isEmpty());
        }
        else
        {
            EXPECT_EQ (facade.log.joinIntoString ("\n"), c.expected.joinIntoString ("\n")) << c.relative.joinIntoString (" ");
            EXPECT_EQ (static_cast<int> (mainView[IDs::page]), 1);
            EXPECT_TRUE (legacy[IDs::osPath].toString().isEmpty());
            EXPECT_EQ (devices.getNumChildren(), 1) << "the device stays connected";
        }
    }
}

TEST_F (DropPageTest, AFourthProjectWithoutASlotIsLogged)
{
    for (auto* name : { "p1.mrprj", "p2.mrprj", "p3.mrprj", "p4.mrprj" })
        file (name);
    listings.setSlots ("/projects", 12, { 4, 5, 9 });
    addDevice ({ 14, true });
    ferrin::testing::ScopedLogCapture log;
    drop ({ path ("p1.mrprj"), path ("p2.mrprj"), path ("p3.mrprj"), path ("p4.mrprj") });
    EXPECT_EQ (facade.log.size(), 3);
    EXPECT_TRUE (facade.log[2].startsWith ("download 3 /projects/9 p3"));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't find empty slot for p4.mrprj"));
    EXPECT_TRUE (multipleFilesDropped);
    drop ({ path ("p1.mrprj") });
    EXPECT_FALSE (multipleFilesDropped);
}

// A drop with more files than empty slots logged a line per file left over: a folder of 100,000
// files wrote 100,000 lines, pushing everything earlier out of the log.
TEST_F (DropPageTest, FilesLeftWithoutASlotTakeOneLogLine)
{
    juce::StringArray dropped;
    for (int i = 1; i <= 6; ++i)
        dropped.add (file ("p" + juce::String (i) + ".mrprj").getFullPathName());
    listings.setSlots ("/projects", 12, { 4, 5, 9 });
    addDevice ({ 14, true });
    ferrin::testing::ScopedLogCapture log;
    drop (dropped);
    EXPECT_EQ (facade.log.size(), 3);
    int lines = 0;
    for (const auto& line : log.sink().lines())
        lines += juce::String (line.text).startsWith ("Couldn't find empty slot") ? 1 : 0;
    EXPECT_EQ (lines, 1);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't find empty slot for p4.mrprj and 2 more file(s)"));
}

// A drop that sends only part of what was dropped says so once, in one row for the whole drop:
// files left without a slot (only logged before), and what the walk of a dropped folder could not
// take (a folder the user may not read was passed over without a word).
TEST_F (DropPageTest, ADropThatSendsOnlyPartSaysWhatWasLeftOnce)
{
    juce::StringArray dropped;
    for (int i = 1; i <= 6; ++i)
        dropped.add (file ("p" + juce::String (i) + ".mrprj").getFullPathName());
    listings.setSlots ("/projects", 12, { 4, 5, 9 });
    addDevice ({ 14, true });
    drop (dropped);
    EXPECT_EQ (facade.log.size(), 3);
    EXPECT_EQ (facade.calls, (juce::StringArray { "listFailed Not everything dropped was sent: 3 of the 6 file(s) found no free slot (the first: p4.mrprj)" }));

    // Everything sent: nothing to say.
    facade.calls.clear();
    listings.setSlots ("/projects", 12, { 1, 2, 3, 6, 7, 8 });
    drop ({ dropped[0] });
    EXPECT_TRUE (facade.calls.isEmpty()) << facade.calls.joinIntoString ("\n");

    file ("Kit/Locked/p8.mrprj");
    ASSERT_EQ (::chmod (path ("Kit/Locked").toRawUTF8(), 0), 0);
    {
        ferrin::testing::UnprivilegedScope asUser;
        if (! asUser.isActive())
        {
            ::chmod (path ("Kit/Locked").toRawUTF8(), 0755);
            GTEST_SKIP() << asUser.whyInactive();
        }
        facade.calls.clear();
        drop ({ path ("Kit") });
    }
    ASSERT_EQ (::chmod (path ("Kit/Locked").toRawUTF8(), 0755), 0);
    EXPECT_EQ (facade.calls, (juce::StringArray { "listFailed Not everything dropped was sent: 1 entry of the dropped folders left out: The folder " + path ("Kit/Locked").quoted() + " cannot be read: Permission denied" }));
}

// Nothing lists the slot folder again while an upload runs or after it: the page itself must not
// send a later drop to a slot it has already filled, and must give back a slot that stayed empty.
TEST_F (DropPageTest, ALaterDropGoesToASlotNoEarlierDropTook)
{
    file ("one.wav");
    file ("two.wav");
    file ("three.wav");
    listings.setSlots ("/samples", 8, { 2, 3, 7 });
    addDevice ({ 14 });
    const auto lastSlot = [this] { return facade.log[facade.log.size() - 1].fromFirstOccurrenceOf ("/samples/", false, false).upToFirstOccurrenceOf (" ", false, false); };
    const auto end = [this] (int status) {
        auto task = facade.tasks.back();
        task->status = status;
        task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
        ferrin::testing::pumpPostedMessages();
    };

    drop ({ path ("one.wav") });
    drop ({ path ("two.wav") });
    EXPECT_EQ (lastSlot(), "3") << "the second drop went to the first one's slot";

    // An upload that fails leaves its slot free for the next drop.
    end (FerrinTaskStatus::failed);
    drop ({ path ("three.wav") });
    EXPECT_EQ (lastSlot(), "3");

    // One that fills its slot has the folder listed again; the slot is taken until a listing shows
    // it in use, and free again once the listing shows it emptied on the device.
    end (FerrinTaskStatus::done);
    EXPECT_EQ (listings.refreshes, juce::StringArray ("2 /samples"));
    drop ({ path ("two.wav") });
    EXPECT_EQ (lastSlot(), "7");
    for (const auto& free : { std::set<int> { 2, 7 }, std::set<int> { 2, 3, 7 } })
    {
        listings.setSlots ("/samples", 8, free);
        page.dataListingChanged ("/samples", listings.data["/samples"]);
    }
    drop ({ path ("one.wav") });
    EXPECT_EQ (lastSlot(), "3") << "slots 2 and 7 are still being written";

    // A disconnection ends every claim.
    devices.getChild (0).setProperty (IDs::connected, false, nullptr);
    devices.getChild (0).setProperty (IDs::connected, true, nullptr);
    listings.setSlots ("/samples", 8, { 2, 3, 7 });
    drop ({ path ("three.wav") });
    EXPECT_EQ (lastSlot(), "2");
}

TEST_F (DropPageTest, HostileFolders)
{
    // Two "kick.wav" from different folders, a hidden file, a control character, a 255-byte name,
    // a name with "..", and a symbolic-link loop.
    file ("in/a/kick.wav");
    file ("in/B/kick.wav");
    file ("in/.DS_Store");
    file ("in/bad\x01name.wav");
    file ("in/" + juce::String::repeatedString ("k", 251) + ".wav");
    file ("in/x..y.wav");
    ASSERT_TRUE (folder.getFile().getChildFile ("in").createSymbolicLink (folder.getFile().getChildFile ("in/a/loop"), false));
    ASSERT_TRUE (folder.getFile().getChildFile ("in/a/loop").isSymbolicLink());
    listings.setSlots ("/samples", 32, { 1, 2, 3, 4, 5, 6, 7, 8 });
    addDevice ({ 14 });

    ferrin::testing::ScopedLogCapture log;
    drop ({ path ("in") });
    // Each usable file once, in its own slot; the loop is not followed round.
    juce::StringArray names;
    for (auto& line : facade.log)
        names.add (line.fromLastOccurrenceOf (" ", false, false).substring (0, 6));
    EXPECT_EQ (names.joinIntoString (" "), "kick.w kick.w kkkkkk x..y.w") << facade.log.joinIntoString ("\n");
    for (int i = 0; i < facade.log.size(); ++i)
        EXPECT_TRUE (facade.log[i].startsWith ("download 3 /samples/" + juce::String (i + 1) + " "));
    EXPECT_TRUE (log.sink().anyContaining ("control characters"));
}

// A dropped folder was walked on the message thread (0.8-1.3 s of frozen window per 100,000 files,
// plus the disk's time), and a link to a folder inside it was followed: a link to a large tree
// walked that tree, and two links to one folder sent its files twice.
TEST_F (DropPageTest, AFolderOfAHundredThousandFilesIsWalkedOffTheMessageThread)
{
    constexpr int count = 100000;
    const auto big = folder.getFile().getChildFile ("big");
    for (int i = 0; i < count; ++i)
    {
        const auto kit = big.getChildFile ("Kit" + juce::String (i / 1000));
        if (i % 1000 == 0)
            kit.createDirectory();
        kit.getChildFile ("f" + juce::String (i) + ".wav").create();
    }
    file ("elsewhere/outside.wav");
    ASSERT_EQ (::symlink ("../../elsewhere", big.getChildFile ("Kit7/link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../../elsewhere", big.getChildFile ("Kit8/link again").getFullPathName().toRawUTF8()), 0);
    // Raw files and no sample slots: every audio file goes to the device folder, one call each.
    addDevice ({ 47, true, false, true });
    page.getDeviceFolderEditor().setText ("/dest", false);

    ferrin::testing::MessageThreadStallMeter stalls;
    page.fileDragEnter ({ big.getFullPathName() }, 10, 10);
    page.filesDropped ({ big.getFullPathName() }, 10, 10);
    EXPECT_TRUE (facade.log.isEmpty()) << "the folder was walked before the drop returned";
    EXPECT_TRUE (page.isHandlingDrop());
    ASSERT_TRUE (ferrin::testing::pumpUntil ([this] { return ! page.isHandlingDrop(); }, 600000));
    const auto longestStallMs = stalls.longestStallMs();
    RecordProperty ("longest_message_thread_stall_ms", juce::String (longestStallMs, 1).toStdString());
    std::cout << "longest message-thread stall: " << longestStallMs << " ms\n";

    // Every file once, in the order of their full paths ignoring case, and nothing behind the links.
    ASSERT_EQ (facade.log.size(), count);
    auto expected = juce::StringArray();
    for (int i = 0; i < count; ++i)
        expected.add (big.getChildFile ("Kit" + juce::String (i / 1000)).getChildFile ("f" + juce::String (i) + ".wav").getFullPathName());
    expected.sort (true);
    for (int i = 0; i < count; i += 997)
        EXPECT_EQ (facade.log[i], "special " + expected[i] + " -> /dest root " + expected[i].upToLastOccurrenceOf ("/", false, false));
    EXPECT_FALSE (facade.log.joinIntoString ("\n").contains ("outside.wav"));
}

TEST_F (DropPageTest, LayoutByWidthAndWriteOnlyDevices)
{
    addDevice ({ 14 });
    EXPECT_TRUE (page.getDeviceFolderEditor().getBounds().isEmpty()) << "nothing to write plain files with";
    EXPECT_TRUE (page.getDeviceFolderEditor().getText().startsWith ("/ferrins-" + juce::Time::getCurrentTime().formatted ("%y%m%d")));

    devices.removeAllChildren (nullptr);
    addDevice ({ 14, false, true, false, false, true });
    EXPECT_TRUE (page.getDeviceFolderEditor().isVisible());
    EXPECT_EQ (page.getDeviceFolderEditor().getBounds(), juce::Rectangle<int> (544, 8, 241, 29));
    EXPECT_EQ (page.getDeviceFolderLabel().getBounds(), juce::Rectangle<int> (436, 8, 108, 29));
    page.setSize (699, 500);
    EXPECT_EQ (page.getDeviceFolderEditor().getBounds(), juce::Rectangle<int> (443, 8, 241, 29));
    EXPECT_TRUE (page.getDeviceFolderLabel().getBounds().isEmpty());
}

TEST_F (DropPageTest, AnOsFileIsInstalledOncePerNode)
{
    Capabilities caps { 14 };
    caps.osUpgrade = true;
    auto first = addDevice (caps);
    first.setProperty (IDs::osFile, "/tmp/os.syx", nullptr);
    EXPECT_EQ (facade.log.joinIntoString ("|"), "upgradeOs 3 /tmp/os.syx");

    // A missed ping during the upgrade: the same node goes off and on again.
    first.setProperty (IDs::connected, false, nullptr);
    first.setProperty (IDs::connected, true, nullptr);
    EXPECT_EQ (facade.log.size(), 1);

    // A new node starts its own.
    devices.removeAllChildren (nullptr);
    auto second = addDevice (caps, 4);
    second.setProperty (IDs::osFile, "/tmp/os2.syx", nullptr);
    EXPECT_EQ (facade.log.joinIntoString ("|"), "upgradeOs 3 /tmp/os.syx|upgradeOs 4 /tmp/os2.syx");
}

TEST_F (DropPageTest, ListensToTheListingCacheFromAConnectionUntilNothingIsPending)
{
    EXPECT_TRUE (listings.listeners.empty());
    addDevice ({ 14 });
    EXPECT_EQ (listings.listeners.count (&page), 1u);
    listings.pending = 1;
    page.dataListingChanged ("/projects", {});
    EXPECT_EQ (listings.listeners.count (&page), 1u);
    listings.pending = 0;
    page.dataListingChanged ("/samples", {});
    EXPECT_TRUE (listings.listeners.empty());
}
} // namespace

namespace
{
TEST_F (DropPageTest, SnapshotsWithoutAndWithADevice)
{
    auto without = ferrin::testing::paintComponent (page);
    // The dashed outline is drawn: its colour is on the top edge, not everywhere.
    EXPECT_GT (ferrin::testing::countPixels (without, { 16, 15, 768, 3 }, juce::Colour (0xff646464), 8), 100);
    EXPECT_LT (ferrin::testing::countPixels (without, { 16, 15, 768, 3 }, juce::Colour (0xff646464), 8), 768 * 3);

    addDevice ({ 14, true, true, false, false, true });
    auto with = ferrin::testing::paintComponent (page);
    EXPECT_EQ (page.getStatusText(), "Drop files here\n(.mrsnd .mrprj .wav .aiff .aif .flac .ogg .mp3 .zip .syx)");
    ferrin::testing::saveSnapshot (without, "drop_page_no_device");
    ferrin::testing::saveSnapshot (with, "drop_page_device");
}
} // namespace
