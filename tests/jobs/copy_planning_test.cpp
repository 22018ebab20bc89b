// What the facade's copy planning queues, read from a manager that only records.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "crafted_zip.h"
#include "jobs/ferrin_api.h"
#include "raw_named_file.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/device_registry_stand_in.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/quiet_job_manager.h"
#include "testing/unprivileged_scope.h"
#include "testing/worker_timings.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;
using ferrin::testing::waitUntil;

namespace
{
constexpr int sampleDevice = 5;
constexpr int rawDevice = 6;
constexpr int slowDevice = 7;
using ferrin::testing::dataListCommand;
using ferrin::testing::readDirCommand;

// One queued task as a row of text: kind, source, destination.
struct Row
{
    int kind;
    juce::String source;
    juce::String destination;
    bool operator== (const Row&) const = default;
    bool operator<(const Row& other) const { return std::tie (kind, source, destination) < std::tie (other.kind, other.source, other.destination); }
};

std::ostream& operator<< (std::ostream& os, const Row& row)
{
    return os << "{" << row.kind << ", " << row.source << ", " << row.destination << "}";
}

// Records what the facade queues, and whether anything was queued from the message thread
// (planning steps queue from the pool thread). A failed task is a row of its own kind -1, with
// the task's kind and message in `failures`.
struct RecordingManager : ferrin::testing::QuietJobManager
{
    void addJob (int kind, Locurl source, Locurl destination, bool) override
    {
        std::unique_lock<std::mutex> guard (lock);
        noteThread();
        rows.push_back ({ kind, source.toString(), destination.toString() });
        if (rows.size() == holdAfterRow)
            changed.wait_for (guard, std::chrono::seconds (30), [this] { return pressing; });
    }

    void clearAll() override
    {
        const std::lock_guard<std::mutex> guard (lock);
        rowsAtClearAll = rows.size();
    }

    // A new round: no rows, the planning step that queues row `hold` waits for the press (none: 0).
    void startOver (size_t hold)
    {
        const std::lock_guard<std::mutex> guard (lock);
        rows.clear();
        holdAfterRow = hold;
        pressing = false;
        rowsAtClearAll.reset();
    }

    // The test is about to press Clear all: a planning step held after a row goes on.
    void press()
    {
        const std::lock_guard<std::mutex> guard (lock);
        pressing = true;
        changed.notify_all();
    }

    void addFailedTask (int kind, Locurl source, Locurl destination, juce::String message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        noteThread();
        rows.push_back ({ -1, source.toString(), destination.toString() });
        failures.add (juce::String (kind) + " " + message);
    }

    std::vector<Row> snapshot() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return rows;
    }

    void noteThread()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++queuedOnMessageThread;
    }

    mutable std::mutex lock;
    std::condition_variable changed;
    // The planning step that queues this row waits there until the test presses Clear all.
    size_t holdAfterRow = 0;
    bool pressing = false;
    std::optional<size_t> rowsAtClearAll;
    std::vector<Row> rows;
    juce::StringArray failures;
    int queuedOnMessageThread = 0;
};

// The device registry, counting the device look-ups made on the message thread: planning that
// lists a device looks it up first.
struct WatchedRegistry : DeviceRegistryStandIn
{
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> getDevice (int deviceIndex) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++lookUpsOnMessageThread;
        return DeviceRegistryStandIn::getDevice (deviceIndex);
    }

    std::atomic<int> lookUpsOnMessageThread { 0 };
};

double planningClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

std::vector<Row> sorted (std::vector<Row> rows)
{
    std::sort (rows.begin(), rows.end());
    return rows;
}

juce::String dev (int device, const juce::String& path, const juce::String& name)
{
    return Locurl (device, path, name, true, 0).toString();
}

struct CopyPlanningTest : ::testing::Test
{
    static std::vector<uint8_t> commandsWithout (std::vector<uint8_t> removed)
    {
        auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
        std::erase_if (ids, [&] (uint8_t id) { return std::find (removed.begin(), removed.end(), id) != removed.end(); });
        return ids;
    }

    CopyPlanningTest()
    {
        sim.addSampleFolder ("/samples");
        // One device per file system: a device with both lists each folder twice.
        sim.setSupportedCommands (commandsWithout ({ 0x14, 0x43, 0x44 }));
        rawSim.setSupportedCommands (commandsWithout ({ 0x10, 0x40, 0x41 }));
        registry.addSimulatedDevice (sampleDevice, sim);
        registry.addSimulatedDevice (rawDevice, rawSim);
        auto owned = std::make_unique<RecordingManager>();
        manager = owned.get();
        api = std::make_unique<FerrinAPI> (std::move (owned), registry);
    }

    ~CopyPlanningTest() override { api.reset(); }

    // Every planning step has ended.
    std::vector<Row> planned()
    {
        EXPECT_TRUE (waitUntil ([&] { return api->getPlanningStepCount() == 0; }));
        return manager->snapshot();
    }

    juce::File file (const juce::String& relative, const juce::String& content = "x")
    {
        const auto f = scratch / relative;
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    juce::File wav (const juce::String& relative)
    {
        const auto f = scratch / relative;
        f.getParentDirectory().createDirectory();
        ferrin::testing::writeWavFile (f, ferrin::testing::makeAudio (1, 100, [] (int, int i) { return 0.001f * static_cast<float> (i); }), 48000.0, 16);
        return f;
    }

    juce::String path (const juce::String& relative) const { return (scratch / relative).getFullPathName(); }

    ScratchFolder scratch;
    DeviceSimulator sim;
    DeviceSimulator rawSim;
    DeviceSimulator slowSim;
    WatchedRegistry registry;
    RecordingManager* manager = nullptr;
    std::unique_ptr<FerrinAPI> api;
};

TEST_F (CopyPlanningTest, ComputerFileWithAnEmptyRootAndWithItsGrandparent)
{
    const auto kick = wav ("Music/Kit/kick.wav");
    api->copy (Locurl::fromFile (kick), { sampleDevice, "/samples", "" });
    api->copy (Locurl::fromFile (kick), { sampleDevice, "/samples", path ("Music") });
    EXPECT_EQ (planned(), (std::vector<Row> { { 0, kick.getFullPathName(), dev (5, "/samples", "kick.wav") }, { 0, kick.getFullPathName(), dev (5, "/samples/Kit", "kick.wav") } }));
}

TEST_F (CopyPlanningTest, ComputerFolderTreeByTheDevicesFileSystem)
{
    const auto kick = wav ("Music/Kit/kick.wav");
    const auto snare = wav ("Music/Kit/Sub/snare.wav");
    file ("Music/Kit/notes.txt");
    const auto preset = file ("Music/Kit/Sub/lead.ptpst");
    const auto preset2 = file ("Music/Kit/pad.pt-pst");

    api->copy (Locurl::fromFile (scratch / "Music/Kit"), { sampleDevice, "/samples", "" });
    EXPECT_EQ (sorted (planned()), sorted ({ { 0, kick.getFullPathName(), dev (5, "/samples/Kit", "kick.wav") }, { 0, snare.getFullPathName(), dev (5, "/samples/Kit/Sub", "snare.wav") } }));

    manager->rows.clear();
    api->copy (Locurl::fromFile (scratch / "Music/Kit"), { rawDevice, "/presets", "" });
    EXPECT_EQ (sorted (planned()), sorted ({ { 0, preset.getFullPathName(), dev (6, "/presets/Kit/Sub", "lead.ptpst") }, { 0, preset2.getFullPathName(), dev (6, "/presets/Kit", "pad.pt-pst") } }));
}

// Samplers, cameras and FAT volumes write upper-case names: a file in a folder is taken whatever
// the case of its extension, as the same file copied alone is.
TEST_F (CopyPlanningTest, FolderCopiesTakeExtensionsOfAnyCase)
{
    const juce::StringArray audioNames { "KICK.WAV", "Snare.Wav", "hat.wav", "pad.AIFF", "loop.FLAC", "Tom.Aif" };
    const juce::StringArray presetNames { "LEAD.PTPST", "Bass.Pt-Pst" };
    juce::StringArray audio, presets;
    for (const auto& name : audioNames)
        audio.add (wav ("Mixed/" + name).getFullPathName());
    for (const auto& name : presetNames)
        presets.add (file ("Mixed/Sub/" + name).getFullPathName());
    file ("Mixed/notes.TXT");

    const auto queuedSources = [this] {
        juce::StringArray sources;
        for (const auto& row : planned())
            sources.add (juce::String (row.kind) + " " + row.source);
        sources.sort (false);
        return sources;
    };
    const auto asCopies = [] (juce::StringArray paths) {
        for (auto& p : paths)
            p = "0 " + p;
        paths.sort (false);
        return paths;
    };
    const auto folder = Locurl::fromFile (scratch / "Mixed");
    const struct
    {
        const char* route;
        std::function<void()> request;
        juce::StringArray expected;
    } routes[] = {
        { "copy to the sample file system", [&] { api->copy (folder, { sampleDevice, "/samples", "" }); }, asCopies (audio) },
        { "copy to the raw file system", [&] { api->copy (folder, { rawDevice, "/presets", "" }); }, asCopies (presets) },
        { "sendSpecialFilesInFolder", [&] { api->sendSpecialFilesInFolder (folder, { sampleDevice, "/samples", path ("Mixed") }); },
          [&] {
              auto all = audio;
              all.addArray (presets);
              return asCopies (all);
          }() },
    };
    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.route);
        manager->rows.clear();
        route.request();
        EXPECT_EQ (queuedSources().joinIntoString ("\n"), route.expected.joinIntoString ("\n"));
    }
}

// Linux allows a name that is not valid UTF-8 (C0 80 is an overlong zero); JUCE measures such a name
// short and copies it long, so that cutting its path wrote past a block. It is left out, by name,
// in a failed row of its own.
TEST_F (CopyPlanningTest, ComputerFilesWhoseNamesAreNotValidUtf8AreLeftOutByName)
{
    const auto kick = wav ("Kit/kick.wav");
    RawNamedFile take (scratch / "Kit", "take\xc0\x80one, with a name that goes on for a while.wav");
    const std::string emptyName = std::string ("empty\xc0\x80") + "folder"; // split: \x80f would read as one escape
    RawNamedFile emptyFolder (scratch / "Kit", emptyName, true);
    ASSERT_TRUE (take.made && emptyFolder.made);
    const auto replaced = juce::String::repeatedString (juce::String::charToString (0xfffd), 2);
    const auto shown = path ("Kit/take") + replaced + "one, with a name that goes on for a while.wav";

    ferrin::testing::ScopedLogCapture capture;
    api->copy (Locurl::fromFile (scratch / "Kit"), { sampleDevice, "/samples", "" });
    const auto failedRow = [] (const juce::String& shownPath, const juce::String& destination) {
        return Row { -1, Locurl (LocurlLocation::computer, shownPath.upToLastOccurrenceOf ("/", false, false), shownPath.fromLastOccurrenceOf ("/", false, false), false, 0).toString(),
                     destination };
    };
    const auto shownFolder = path ("Kit/empty") + replaced + "folder";
    EXPECT_EQ (sorted (planned()), sorted ({ { 0, kick.getFullPathName(), dev (5, "/samples/Kit", "kick.wav") }, failedRow (shown, dev (5, "/samples/Kit", shown.fromLastOccurrenceOf ("/", false, false))), failedRow (shownFolder, dev (5, "/samples/Kit", shownFolder.fromLastOccurrenceOf ("/", false, false))) }));
    EXPECT_TRUE (manager->failures.contains ("0 " + shown.quoted() + " is left out: its name is not valid UTF-8"));
    EXPECT_TRUE (manager->failures.contains ("0 " + shownFolder.quoted() + " is left out: its name is not valid UTF-8"));
    EXPECT_TRUE (capture.contains (spdlog::level::err, ("Leaving out " + shown + ": its name is not valid UTF-8 (shown with replacement characters)").toStdString()));
    EXPECT_TRUE (capture.contains (spdlog::level::err,
                                   ("Leaving out " + path ("Kit/empty") + replaced + "folder: its name is not valid UTF-8 (shown with replacement characters)").toStdString()));

    manager->rows.clear();
    api->sendSpecialFilesInFolder (Locurl::fromFile (scratch / "Kit"), { sampleDevice, "/samples", path ("Kit") });
    const auto rows = planned();
    EXPECT_EQ (rows.size(), 3u);
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const Row& row) { return row.kind == -1; }), 2);
}

TEST_F (CopyPlanningTest, DeviceFoldersToTheComputerAndToAnotherDevice)
{
    sim.putSampleFile ("/samples/Kit/kick", { 1, 2, 3 });
    sim.addSampleFolder ("/samples/Kit/Empty");
    const Locurl kit (sampleDevice, "/samples", "Kit", true, 0);
    const auto out = path ("out");

    api->copy (kit, { LocurlLocation::computer, out, "/samples" });
    EXPECT_EQ (sorted (planned()), sorted ({ { 0, Locurl (5, "/samples/Kit", "kick", false, 3).toString(), out + "/Kit/kick" }, { 9, dev (5, "/samples/Kit", "Empty"), out + "/Kit/Empty/" } }));

    // Device to device: listed and queued, though no job exists for such a copy.
    manager->rows.clear();
    api->copy (kit, { rawDevice, "/backup", "/samples" });
    const auto rows = planned();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_TRUE (std::find (rows.begin(), rows.end(), Row { 0, Locurl (5, "/samples/Kit", "kick", false, 3).toString(), dev (6, "/backup/Kit/", "kick") })
                 != rows.end());
}

TEST_F (CopyPlanningTest, DeviceListingEntriesThatNameNoFileAreSkipped)
{
    sim.putSampleFile ("/samples/Kit/kick", { 1 });
    sim.addListedSampleEntry ("/samples/Kit", { 0, 0, false, 'D', ".." });
    sim.addListedSampleEntry ("/samples/Kit", { 0, 0, false, 'D', "." });
    sim.addListedSampleEntry ("/samples/Kit", { 0, 0, false, 'F', "" });
    sim.addListedSampleEntry ("/samples/Kit", { 0, 0, false, 'F', "x/.." });
    sim.addListedSampleEntry ("/samples/Kit", { 7, 4, false, 'F', "a/b" });
    ferrin::testing::ScopedLogCapture capture;

    const auto out = path ("out");
    api->copyFromMachine (Locurl (sampleDevice, "/samples", "Kit", true, 0), Locurl::fromString (out));
    EXPECT_EQ (planned(), (std::vector<Row> { { 0, Locurl (5, "/samples/Kit", "kick", false, 1).toString(), out + "/kick" }, { 0, Locurl (5, "/samples/Kit", "/b", false, 4).toString(), out + "/b" } }));
    int skipped = 0;
    for (const auto& line : capture.sink().lines())
        skipped += juce::String (line.text).contains ("Skipping the listed entry") ? 1 : 0;
    EXPECT_EQ (skipped, 4);

    // The pool's planning skips them too.
    manager->rows.clear();
    api->copy (Locurl (sampleDevice, "/samples", "Kit", true, 0), { LocurlLocation::computer, out, "/samples" });
    EXPECT_EQ (planned().size(), 2u);
}

TEST_F (CopyPlanningTest, FoldersNestedBeyondTheCapAreNotPlanned)
{
    std::string folder = "/samples";
    for (int i = 0; i < FerrinAPI::maxPlanningDepth + 2; ++i)
        folder += "/Loop";
    ASSERT_TRUE (sim.addSampleFolder (folder));
    ferrin::testing::ScopedLogCapture capture;
    api->copyFromMachine (Locurl (sampleDevice, "/samples", "Loop", true, 0), Locurl::fromString (path ("out")));
    api->copy (Locurl (sampleDevice, "/samples", "Loop", true, 0), { LocurlLocation::computer, path ("out"), "/samples" });
    const auto rows = planned();
    EXPECT_TRUE (capture.sink().anyContaining ("folders nest more than")) << rows.size();
}

TEST_F (CopyPlanningTest, EveryRouteOfSendSpecialFile)
{
    ferrin::testing::ScopedLogCapture capture;
    const auto syx = file ("os/update.syx");
    const auto upper = file ("pack/Pack.ZIP");
    const auto text = file ("notes.txt");
    const auto kick = wav ("Music/Kit/Sub/kick.wav");
    const auto preset = file ("Music/Kit/lead.ptpst");
    const FerrinApiIfc::Target target { sampleDevice, "/samples", path ("Music") };

    api->sendSpecialFile (Locurl::fromFile (syx), target);
    api->sendSpecialFile (Locurl::fromFile (kick), target);
    api->sendSpecialFile (Locurl::fromFile (preset), target);
    api->sendSpecialFile (Locurl::fromFile (upper), target);
    api->sendSpecialFile (Locurl::fromFile (text), target);
    api->sendSpecialFile (Locurl::fromFile (scratch / "Music"), target); // a folder: ignored
    api->sendSpecialFile (Locurl (sampleDevice, "/samples", "kick", false, 0), target);
    // A file of no kind the device takes is listed as a failed task, not dropped.
    EXPECT_EQ (planned(), (std::vector<Row> { { 5, syx.getFullPathName(), Locurl (5, "/", ".", false, 0).toString() }, { 0, kick.getFullPathName(), dev (5, "/samples/Kit/Sub/", "kick.wav") }, { 0, preset.getFullPathName(), dev (5, "/samples/Kit/", "lead.ptpst") }, { -1, upper.getFullPathName(), dev (5, "/samples", "Pack.ZIP") }, { -1, text.getFullPathName(), dev (5, "/", "") } }));
    const juce::String notTaken ("6 Not a file the device takes: only audio, SysEx, preset, package, project and sound files are sent");
    // A package is one whatever the case of its extension: this one is none, and is refused as such.
    EXPECT_EQ (manager->failures.joinIntoString ("\n"), "0 The package is not a zip archive\n" + notTaken);
    EXPECT_TRUE (capture.sink().contains (spdlog::level::err, "Backup file not supported: " + text.getFullPathName().toStdString()));
}

TEST_F (CopyPlanningTest, RebaseFolder)
{
    const Locurl place (1, "/home/u/Music/Kit/Sub", "kick.wav", false, 0);
    EXPECT_EQ (place.rebaseFolder ("/home/u/Music", "/samples"), "/samples/Kit/Sub/");
    EXPECT_EQ (place.rebaseFolder ("/home/u/Music", "/samples/"), "/samples/Kit/Sub/");
    EXPECT_EQ (place.rebaseFolder ("", "/samples"), "/samples/home/u/Music/Kit/Sub/");
    EXPECT_EQ (place.rebaseFolder ("/home/u/Music/Kit/Sub", "/samples"), "/samples/");
}

TEST_F (CopyPlanningTest, SpecialFilesWildcard)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    EXPECT_EQ (api->getSpecialFilesWildcard(),
               formats.getWildcardForAllFormats()
                   + ";*.pt-pst;*.ptpst;*brsnd;*brprj;*cosnd;*coprj;*fnpst;*ptprj;*posnd;*poprj;*mrprj;*mrsnd;*oyprj;*oysnd;*heprj;*hesnd;*mr2pst;*mr2prj;*oy2pst;*oy2prj");
}

TEST_F (CopyPlanningTest, SpecialFilesInAFolderInFileOrder)
{
    const auto b = wav ("drop/b.wav");
    const auto a = wav ("drop/a/z.wav");
    file ("drop/c.txt");
    api->sendSpecialFilesInFolder (Locurl::fromFile (scratch / "drop"), { sampleDevice, "/samples", path ("drop") });
    EXPECT_EQ (planned(), (std::vector<Row> { { 0, a.getFullPathName(), dev (5, "/samples/a/", "z.wav") }, { 0, b.getFullPathName(), dev (5, "/samples/", "b.wav") } }));
}

TEST_F (CopyPlanningTest, FolderWalksFollowNoLinkToAFolderAndQueueEachFileOnce)
{
    // Links that lead back to the folder itself, back up above it (a cycle), and to a folder
    // beside it. Followed, the first alone queued the file 41 times, down to the system's limit on
    // links in a path.
    const struct
    {
        const char* what;
        const char* linkName;
        const char* target;
    } links[] = {
        { "a link to the folder itself", "self", "." },
        { "a link back up", "up", ".." },
        { "a link to a folder beside it", "other", "../Other" },
    };
    for (const auto& link : links)
    {
        SCOPED_TRACE (link.what);
        scratch.folder.getChildFile ("Music").deleteRecursively (false);
        const auto kick = wav ("Music/Kit/kick.wav");
        const auto snare = wav ("Music/Other/snare.wav");
        ASSERT_EQ (::symlink (link.target, path ("Music/Kit/" + juce::String (link.linkName)).toRawUTF8()), 0);
        const std::vector<Row> once { { 0, kick.getFullPathName(), dev (5, "/samples/Kit", "kick.wav") } };

        // The link itself is a failed row that says it was not followed.
        const auto linkRow = [&] (const juce::String& folder) {
            return Row { -1, Locurl (LocurlLocation::computer, path ("Music/Kit"), link.linkName, true, 0).toString(), dev (5, folder, link.linkName) };
        };
        manager->rows.clear();
        api->copy (Locurl::fromFile (scratch / "Music/Kit"), { sampleDevice, "/samples", path ("Music") });
        EXPECT_EQ (planned(), (std::vector<Row> { once[0], linkRow ("/samples/Kit") }));

        manager->rows.clear();
        api->sendSpecialFilesInFolder (Locurl::fromFile (scratch / "Music/Kit"), { sampleDevice, "/samples", path ("Music") });
        EXPECT_EQ (planned(), (std::vector<Row> { { 0, kick.getFullPathName(), dev (5, "/samples/Kit/", "kick.wav") }, linkRow ("/samples/Kit/") }));
    }
}

// What a folder walk cannot take is shown, one failed row each, and never taken for an empty
// folder: a folder the user may not read (its files were left out without a word, and it was made
// as an empty folder, Done), a name that is not valid UTF-8, a link to a folder. Links that lead
// nowhere and a file the user may not read are queued: their copies fail with the cause.
TEST_F (CopyPlanningTest, WhatAFolderWalkLeavesOutFailsByName)
{
    const auto kick = wav ("Tree/kick.wav");
    wav ("Tree/Locked Folder/a.wav");
    wav ("Elsewhere/b.wav");
    const auto locked = wav ("Tree/locked.wav");
    RawNamedFile take (scratch / "Tree", "take\xc0\x80.wav");
    ASSERT_TRUE (take.made);
    ASSERT_EQ (::symlink ("../Elsewhere", path ("Tree/Linked").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("nothing here.wav", path ("Tree/gone.wav").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop.wav", path ("Tree/loop.wav").toRawUTF8()), 0);
    ASSERT_EQ (::chmod (path ("Tree/Locked Folder").toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (scratch.folder.getFullPathName().toRawUTF8(), 0755), 0);
    const auto shownTake = path ("Tree/take") + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd) + ".wav";

    struct Case
    {
        const char* route;
        std::function<void()> request;
        juce::String destinationFolder;
        bool linksFailWhenPlanned;
    };
    const Case routes[] = {
        { "copy", [&] { api->copy (Locurl::fromFile (scratch / "Tree"), { sampleDevice, "/samples", "" }); }, "/samples/Tree", false },
        { "sendSpecialFilesInFolder", [&] { api->sendSpecialFilesInFolder (Locurl::fromFile (scratch / "Tree"), { sampleDevice, "/samples", path ("") }); },
          "/samples/Tree/", true },
    };
    {
        ferrin::testing::UnprivilegedScope asUser;
        if (! asUser.isActive())
            GTEST_SKIP() << asUser.whyInactive();
        for (const auto& route : routes)
        {
            SCOPED_TRACE (route.route);
            manager->rows.clear();
            manager->failures.clear();
            route.request();
            std::vector<Row> copies;
            for (const auto& row : planned())
            {
                EXPECT_NE (row.kind, (int) FerrinTaskType::emptyFolder) << row.source;
                if (row.kind != -1)
                    copies.push_back (row);
            }
            const auto to = [&] (const juce::String& name) { return dev (5, route.destinationFolder, name); };
            std::vector<Row> expectedCopies { { 0, kick.getFullPathName(), to ("kick.wav") }, { 0, locked.getFullPathName(), to ("locked.wav") } };
            juce::StringArray expectedFailures {
                "0 " + path ("Tree/Linked").quoted() + " is left out: it is a link to a folder, and links to folders are not followed",
                "0 " + shownTake.quoted() + " is left out: its name is not valid UTF-8",
                "0 The folder " + path ("Tree/Locked Folder").quoted() + " cannot be read: Permission denied",
            };
            // A copy takes the links as the files they name, and its job says where they lead; the
            // sending of special files tells each file's kind first, and says it there.
            if (route.linksFailWhenPlanned)
            {
                expectedFailures.add ("0 " + path ("Tree/gone.wav").quoted() + " is a link that leads nowhere");
                expectedFailures.add ("0 " + path ("Tree/loop.wav").quoted() + " is a link that leads nowhere: its links lead round in a circle");
            }
            else
            {
                expectedCopies.push_back ({ 0, path ("Tree/gone.wav"), to ("gone.wav") });
                expectedCopies.push_back ({ 0, path ("Tree/loop.wav"), to ("loop.wav") });
            }
            expectedFailures.sort (false);
            EXPECT_EQ (sorted (copies), sorted (expectedCopies));
            auto failures = manager->failures;
            failures.sort (false);
            EXPECT_EQ (failures.joinIntoString ("\n"), expectedFailures.joinIntoString ("\n"));
        }
    }
    ASSERT_EQ (::chmod (path ("Tree/Locked Folder").toRawUTF8(), 0700), 0);
}

juce::MemoryBlock wavBytes()
{
    return ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (1, 50, [] (int, int) { return 0.1f; }), 48000.0, 16);
}

std::string asString (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

TEST_F (CopyPlanningTest, PackagesKeepTheirNameOnceOnTheDevice)
{
    const auto audio = asString (wavBytes());
    const auto write = [&] (const juce::String& name, const std::vector<crafted_zip::Entry>& entries) {
        const auto zip = crafted_zip::zip (entries);
        const auto f = scratch / name;
        f.replaceWithData (zip.getData(), zip.getSize());
        return f;
    };
    const auto flat = write ("Kit.zip", { { "kick.wav", audio }, { "Sub/snare.wav", audio }, { "readme.txt", "words" } });
    const auto topFolder = write ("Drums.zip", { { "Drums/kick.wav", audio }, { "Drums/Sub/snare.wav", audio } });

    api->sendSpecialFile (Locurl::fromFile (flat), { sampleDevice, "/samples", "" });
    api->sendSpecialFile (Locurl::fromFile (topFolder), { sampleDevice, "/samples", "" });
    const auto rows = planned();
    ASSERT_EQ (rows.size(), 4u);
    juce::StringArray destinations;
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.kind, 0);
        EXPECT_TRUE (row.source.startsWith (scratch.jobTemp.getFullPathName())) << row.source;
        destinations.add (row.destination);
    }
    EXPECT_EQ (destinations, (juce::StringArray { dev (5, "/samples/Kit/", "kick.wav"), dev (5, "/samples/Kit/Sub/", "snare.wav"), dev (5, "/samples/Drums/", "kick.wav"), dev (5, "/samples/Drums/Sub/", "snare.wav") }));
}

TEST_F (CopyPlanningTest, HostilePackageEntriesAreRefusedAndTouchNothingOutside)
{
    const auto audio = asString (wavBytes());
    // A user's files at the places the escaping entries name, relative to where the unpack folder
    // will be and in the home-like places.
    const auto victim = scratch.jobTemp.getChildFile ("x.wav");
    const auto victimText = scratch.jobTemp.getChildFile ("x.txt");
    ASSERT_TRUE (victim.replaceWithData (audio.data(), audio.size()));
    ASSERT_TRUE (victimText.replaceWithText ("keep me"));

    struct Case
    {
        std::string name;
        const char* log;
    };
    const Case cases[] = {
        { "../../x.wav", "../../x.wav" },
        { "../../x.txt", "../../x.txt" },
        { victim.getFullPathName().toStdString(), "x.wav" },
        { "~/x.wav", "~/x.wav" },
        { "ok/../../../x.txt", "x.txt" },
    };
    std::vector<crafted_zip::Entry> entries;
    for (const auto& c : cases)
        entries.push_back ({ c.name, audio });
    entries.push_back ({ "fine.wav", audio });
    const auto zip = crafted_zip::zip (entries);
    const auto package = scratch / "Evil.zip";
    ASSERT_TRUE (package.replaceWithData (zip.getData(), zip.getSize()));

    ferrin::testing::ScopedLogCapture capture;
    api->sendSpecialFile (Locurl::fromFile (package), { sampleDevice, "/samples", "" });
    const auto rows = planned();
    // The one good entry is queued; each refused one is listed as a failed task of its own.
    ASSERT_EQ (rows.size(), 1u + std::size (cases));
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const Row& r) { return r.kind == -1; }), static_cast<long> (std::size (cases)));
    const auto good = std::find_if (rows.begin(), rows.end(), [] (const Row& r) { return r.kind != -1; });
    ASSERT_NE (good, rows.end());
    EXPECT_TRUE (good->source.endsWith ("/Evil/fine.wav")) << good->source;
    for (const auto& c : cases)
        EXPECT_TRUE (capture.sink().anyContaining ("Skipping package entry \"" + c.name)) << c.name;
    juce::MemoryBlock kept;
    ASSERT_TRUE (victim.loadFileAsData (kept));
    EXPECT_EQ (asString (kept), audio);
    EXPECT_EQ (victimText.loadFileAsString(), "keep me");
}

// ---- planning off the message thread ----

// A device answering each listing after 400 ms: saving a tree of ten folders to the computer
// used to hold the window for every listing (about four seconds here). The call now returns at
// once, every listing and every task comes from the planning pool, and the tasks are the same, in
// the same order, as when the whole tree was walked in the call.
TEST_F (CopyPlanningTest, ASlowDevicesTreeIsListedWhileTheWindowGoesOn)
{
    slowSim.setSupportedCommands (commandsWithout ({ 0x14, 0x43, 0x44 }));
    for (int i = 0; i < 9; ++i)
        slowSim.putSampleFile ("/samples/Tree/F" + std::to_string (i) + "/s" + std::to_string (i), { 1, 2 });
    slowSim.putSampleFile ("/samples/Tree/top", { 3 });
    registry.addSimulatedDevice (slowDevice, slowSim, ferrin::testing::answeredCalls);
    slowSim.addFault (readDirCommand, Fault::lateAnswer (400), 1, FaultPlan::everyOccurrence);
    const auto out = path ("out");
    const int lookUpsBefore = registry.lookUpsOnMessageThread;

    ferrin::testing::MessageThreadStallMeter stalls;
    const auto called = planningClockMs();
    api->copyFromMachine (Locurl (slowDevice, "/samples", "Tree", true, 0), Locurl::fromString (out));
    const auto callMs = planningClockMs() - called;
    EXPECT_TRUE (manager->snapshot().empty()) << "the call returned before the device's first answer";
    ASSERT_TRUE (pumpUntil ([&] { return api->getPlanningStepCount() == 0; }));
    const auto stallMs = stalls.longestStallMs();

    std::vector<Row> expected;
    for (int i = 0; i < 9; ++i)
    {
        const auto folder = "F" + juce::String (i);
        expected.push_back ({ 0, Locurl (slowDevice, "/samples/Tree/" + folder, "s" + juce::String (i), false, 2).toString(), out + "/" + folder + "/s" + juce::String (i) });
    }
    expected.push_back ({ 0, Locurl (slowDevice, "/samples/Tree", "top", false, 1).toString(), out + "/top" });
    EXPECT_EQ (manager->snapshot(), expected);
    EXPECT_EQ (slowSim.requestCount (readDirCommand), 10);
    EXPECT_EQ (manager->queuedOnMessageThread, 0);
    EXPECT_EQ (registry.lookUpsOnMessageThread, lookUpsBefore);

    std::cout << "[ figure   ] ten folders at 400 ms a listing: the call took " << callMs << " ms, the longest message-thread stall was "
              << stallMs << " ms" << std::endl;
    // The call only posts; it took a millisecond or less here. A listing in the call would keep
    // it, and the window, for a whole answer.
    EXPECT_LT (callMs, 50.0);
    EXPECT_LT (stallMs, 400.0);
}

// Clear all ends what earlier drops are still planning. A drop of 500 files waiting behind a device
// listing that is not answered: the listing's step is told to exit and the drop's never runs
// (both used to go on, the listing for its whole wait, and the 500 files were queued after it).
// A drop whose files are being queued: nothing is queued after the press (the rest of the 500
// used to be).
TEST_F (CopyPlanningTest, ClearAllEndsThePlanningOfEarlierDrops)
{
    for (int i = 0; i < 500; ++i)
        file ("Drop/take " + juce::String (i) + ".wav");
    const auto drop = Locurl::fromFile (scratch / "Drop");

    {
        SCOPED_TRACE ("a drop waiting behind a listing");
        slowSim.setSupportedCommands (commandsWithout ({ 0x14, 0x43, 0x44 }));
        slowSim.putSampleFile ("/samples/Tree/s", { 1 });
        registry.addSimulatedDevice (slowDevice, slowSim, ferrin::testing::answeredCalls);
        slowSim.addFault (readDirCommand, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
        api->copyFromMachine (Locurl (slowDevice, "/samples", "Tree", true, 0), Locurl::fromString (path ("out")));
        ASSERT_TRUE (waitUntil ([&] { return slowSim.requestCount (readDirCommand) == 1; }));
        api->copy (drop, { sampleDevice, "/samples", "" });

        api->clearAll();
        EXPECT_TRUE (planned().empty());
    }
    {
        SCOPED_TRACE ("a drop being queued");
        // The step held after ten rows goes on at the press, and on a busy machine it can queue the
        // other 490 before Clear all is in: rounds are repeated until the press lands mid-drop.
        bool pressedMidDrop = false;
        for (int round = 0; round < 20 && ! pressedMidDrop; ++round)
        {
            manager->startOver (10);
            api->copy (drop, { sampleDevice, "/samples", "" });
            ASSERT_TRUE (waitUntil ([&] { return manager->snapshot().size() >= 10; }));

            manager->press();
            api->clearAll();
            const auto rows = planned().size();
            ASSERT_TRUE (manager->rowsAtClearAll.has_value());
            EXPECT_EQ (rows, *manager->rowsAtClearAll) << "queued after the press";
            pressedMidDrop = rows < 500u;
        }
        EXPECT_TRUE (pressedMidDrop) << "Clear all never came while the drop was being queued";
    }

    // A drop after the press is planned as ever.
    manager->startOver (0);
    api->copy (drop, { sampleDevice, "/samples", "" });
    EXPECT_EQ (planned().size(), 500u);
}

// Closing the device view and a disconnect end the planning of earlier drops as Clear all does, but
// leave the queue: what was listed stays, nothing more is queued.
TEST_F (CopyPlanningTest, EndingPlanningStopsADropMidWayAndKeepsTheQueue)
{
    for (int i = 0; i < 500; ++i)
        file ("Drop/take " + juce::String (i) + ".wav");
    const auto drop = Locurl::fromFile (scratch / "Drop");

    // The step held after ten rows goes on at the press and may queue the rest before the end is
    // in: rounds are repeated until the end lands mid-drop.
    bool endedMidDrop = false;
    for (int round = 0; round < 20 && ! endedMidDrop; ++round)
    {
        manager->startOver (10);
        api->copy (drop, { sampleDevice, "/samples", "" });
        ASSERT_TRUE (waitUntil ([&] { return manager->snapshot().size() >= 10; }));

        manager->press();
        api->endPlanning();
        const auto rowsAtEnd = manager->snapshot().size();
        const auto rows = planned().size();
        EXPECT_EQ (rows, rowsAtEnd) << "queued after the planning ended";
        EXPECT_FALSE (manager->rowsAtClearAll.has_value()) << "the queue was cleared";
        endedMidDrop = rows < 500u;
    }
    EXPECT_TRUE (endedMidDrop) << "the planning never ended while the drop was being queued";

    manager->startOver (0);
    api->copy (drop, { sampleDevice, "/samples", "" });
    EXPECT_EQ (planned().size(), 500u);
}

// A listing that gets no answer fails visibly: a failed task for the folder says so, and the rest
// of the tree is planned as usual. It used to end the planning with a line in the log only.
TEST_F (CopyPlanningTest, UnansweredListingsFailVisibly)
{
    sim.putSampleFile ("/samples/U/A/a", { 1 });
    sim.putSampleFile ("/samples/U/B/b", { 2 });
    sim.putSampleFile ("/samples/U/top", { 3 });
    const auto out = path ("out");
    const Locurl folderU (sampleDevice, "/samples", "U", true, 0);
    const Locurl folderB (sampleDevice, "/samples/U", "B", true, 0);
    const Row a { 0, Locurl (sampleDevice, "/samples/U/A", "a", false, 1).toString(), out + "/A/a" };
    const Row top { 0, Locurl (sampleDevice, "/samples/U", "top", false, 1).toString(), out + "/top" };
    const auto noAnswer = "0 Could not list \"/samples/U/B\": The device did not answer";

    struct Case
    {
        const char* name;
        int unansweredListing; // 1: the first listing
        std::function<void()> plan;
        std::vector<Row> rows;
        juce::String failure;
    };
    const Case cases[] = {
        { "copyFromMachine, a sub-folder", 3, [&] { api->copyFromMachine (folderU, Locurl::fromString (out)); }, { a, { -1, folderB.toString(), out + "/B" }, top }, noAnswer },
        { "copyFromMachine, the folder itself", 1, [&] { api->copyFromMachine (folderU, Locurl::fromString (out)); }, { { -1, folderU.toString(), out } }, "0 Could not list \"/samples/U\": The device did not answer" },
        { "copy to the computer, a sub-folder", 3, [&] { api->copy (folderU, { LocurlLocation::computer, out, "/samples/U" }); }, { top, a, { -1, folderB.toString(), Locurl::fromString (out + "/B").toString() } }, noAnswer },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        manager->rows.clear();
        manager->failures.clear();
        sim.clearFaults();
        sim.addFault (readDirCommand, Fault::noAnswer(), c.unansweredListing, DeviceRegistryStandIn::quickTiming().maxSends);
        c.plan();
        EXPECT_EQ (planned(), c.rows);
        EXPECT_EQ (manager->failures.joinIntoString ("\n"), c.failure);
        EXPECT_EQ (manager->queuedOnMessageThread, 0);
    }
}

// Dropping a computer folder of 10,000 files onto a device: the walk and the queueing used to
// hold the window (551 ms where the fault was found); they now run on the planning pool.
TEST_F (CopyPlanningTest, AComputerFolderOfTenThousandFilesIsWalkedOffTheMessageThread)
{
    constexpr int files = 10000;
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE ((scratch / ("Big/Kit" + juce::String (i / 100) + "/f" + juce::String (i) + ".wav")).create().wasOk());

    ferrin::testing::MessageThreadStallMeter stalls;
    const auto called = planningClockMs();
    api->copy (Locurl::fromFile (scratch / "Big"), { sampleDevice, "/samples", "" });
    const auto callMs = planningClockMs() - called;
    ASSERT_TRUE (pumpUntil ([&] { return api->getPlanningStepCount() == 0; }));
    const auto stallMs = stalls.longestStallMs();

    EXPECT_EQ (manager->snapshot().size(), static_cast<size_t> (files));
    EXPECT_EQ (manager->queuedOnMessageThread, 0);
    std::cout << "[ figure   ] a folder of " << files << " files: the call took " << callMs << " ms, the longest message-thread stall was "
              << stallMs << " ms" << std::endl;
    EXPECT_LT (callMs, 50.0);
}

// Each planning call of the facade queues from the planning pool, whatever it plans.
TEST_F (CopyPlanningTest, EveryPlanningCallQueuesFromThePool)
{
    const auto kick = wav ("Drop/Kit/kick.wav");
    file ("Drop/os.syx");
    const auto zip = crafted_zip::zip ({ { "Pack/snare.wav", asString (wavBytes()) } });
    (scratch / "Pack.zip").replaceWithData (zip.getData(), zip.getSize());
    sim.putSampleFile ("/samples/Kit/s", { 1 });
    const FerrinApiIfc::Target toDevice { sampleDevice, "/samples", path ("Drop") };
    const FerrinApiIfc::Target toComputer { LocurlLocation::computer, path ("out"), "/samples" };
    const Locurl deviceKit (sampleDevice, "/samples", "Kit", true, 0);

    const std::pair<const char*, std::function<void()>> calls[] = {
        { "copy of a computer file", [&] { api->copy (Locurl::fromFile (kick), toDevice); } },
        { "copy of a computer folder", [&] { api->copy (Locurl::fromFile (scratch / "Drop"), toDevice); } },
        { "copy of a device folder", [&] { api->copy (deviceKit, toComputer); } },
        { "copyFromMachine of a file", [&] { api->copyFromMachine (Locurl (sampleDevice, "/samples/Kit", "s", false, 1), Locurl::fromString (path ("out/s"))); } },
        { "copyFromMachine of a folder", [&] { api->copyFromMachine (deviceKit, Locurl::fromString (path ("out"))); } },
        { "sendSpecialFile of a package", [&] { api->sendSpecialFile (Locurl::fromFile (scratch / "Pack.zip"), toDevice); } },
        { "sendSpecialFilesInFolder", [&] { api->sendSpecialFilesInFolder (Locurl::fromFile (scratch / "Drop"), toDevice); } },
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE (name);
        manager->rows.clear();
        const int lookUpsBefore = registry.lookUpsOnMessageThread;
        call();
        EXPECT_FALSE (planned().empty());
        EXPECT_EQ (manager->queuedOnMessageThread, 0);
        EXPECT_EQ (registry.lookUpsOnMessageThread, lookUpsBefore);
    }
}

// ---- free slots ----

ferrin::testing::SimulatedSlot occupied()
{
    ferrin::testing::SimulatedSlot slot;
    slot.name = "taken";
    slot.content = { 1, 2, 3 };
    slot.inUse = true;
    return slot;
}

TEST_F (CopyPlanningTest, BackupsGoToTheFirstFreeSlot)
{
    for (int i = 1; i <= 8; ++i)
        sim.setSlot ("/soundbanks/A", i, occupied());
    sim.setSlot ("/soundbanks/B", 1, occupied());
    sim.setSlot ("/projects", 1, occupied());
    ferrin::testing::SimulatedSlot locked;
    locked.flags = ferrin::testing::SimulatedSlot::readable | 0x0100;
    sim.setSlot ("/projects", 2, locked);

    const auto sound = file ("bass.mrsnd");
    const auto project = file ("song.mrprj");
    api->sendBackupToEmpty (Locurl::fromFile (sound), sampleDevice);
    api->sendBackupToEmpty (Locurl::fromFile (project), sampleDevice);
    api->sendBackupToEmpty (Locurl::fromFile (project), sampleDevice);
    EXPECT_EQ (planned(), (std::vector<Row> { { 6, sound.getFullPathName(), Locurl (5, "/soundbanks/B/2", "", false, 0).toString() }, { 6, project.getFullPathName(), Locurl (5, "/projects/3", "", false, 0).toString() }, { 6, project.getFullPathName(), Locurl (5, "/projects/3", "", false, 0).toString() } }));
}

TEST_F (CopyPlanningTest, NegativeSlotNumbersAndSizesAreNoFreeSlots)
{
    for (int i = 1; i <= 8; ++i)
        sim.setSlot ("/projects", i, occupied());
    norvane::MidiRpcDataListResponse::Entry negativeNumber { "n", false, 2, -3, 0, 0x0006, false, false };
    norvane::MidiRpcDataListResponse::Entry negativeSize { "s", false, 2, 9, -1, 0x0006, false, false };
    norvane::MidiRpcDataListResponse::Entry good { "g", false, 2, 12, 0, 0x0006 | 0x0100, false, false };
    sim.addListedDataEntry ("/projects", negativeNumber);
    sim.addListedDataEntry ("/projects", negativeSize);
    sim.addListedDataEntry ("/projects", good);
    api->sendBackupToEmpty (Locurl::fromFile (file ("song.mrprj")), sampleDevice);
    const auto rows = planned();
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].destination, Locurl (5, "/projects/12", "", false, 0).toString());
}

TEST_F (CopyPlanningTest, BackupSearchFailures)
{
    ferrin::testing::ScopedLogCapture capture;
    const auto kit = file ("drums.mrkit");
    api->sendBackupToEmpty (Locurl::fromFile (kit), sampleDevice);
    EXPECT_TRUE (capture.sink().contains (spdlog::level::err, "Backup file not supported: " + kit.getFullPathName().toStdString()));
    EXPECT_EQ (planned(), (std::vector<Row> { { -1, kit.getFullPathName(), dev (5, "/", "") } }));

    // A device that is gone before the step: no task, no line.
    manager->rows.clear();
    capture.sink().clear();
    api->sendBackupToEmpty (Locurl::fromFile (file ("song.mrprj")), 42);
    api->sendBackupToEmpty (Locurl::fromFile (file ("bass.mrsnd")), 42);
    EXPECT_TRUE (planned().empty());
    EXPECT_TRUE (capture.sink().lines().empty());

    // The first bank's listing goes unanswered: the next bank takes the sound.
    sim.addFault (dataListCommand, Fault::noAnswer(), 2, DeviceRegistryStandIn::quickTiming().maxSends);
    api->sendBackupToEmpty (Locurl::fromFile (file ("bass.mrsnd")), sampleDevice);
    const auto rows = planned();
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].destination, Locurl (5, "/soundbanks/B/1", "", false, 0).toString());
}

TEST_F (CopyPlanningTest, FullDevicesAreLogged)
{
    for (int i = 1; i <= 8; ++i)
    {
        sim.setSlot ("/projects", i, occupied());
        sim.setSlot ("/soundbanks/A", i, occupied());
        sim.setSlot ("/soundbanks/B", i, occupied());
    }
    ferrin::testing::ScopedLogCapture capture;
    const auto project = file ("song.mrprj");
    const auto sound = file ("bass.mrsnd");
    api->sendBackupToEmpty (Locurl::fromFile (project), sampleDevice);
    api->sendBackupToEmpty (Locurl::fromFile (sound), sampleDevice);
    // Each is listed as a failed task that says why.
    EXPECT_EQ (planned(), (std::vector<Row> { { -1, project.getFullPathName(), dev (5, "/projects", "") }, { -1, sound.getFullPathName(), dev (5, "/soundbanks", "") } }));
    EXPECT_EQ (manager->failures.joinIntoString ("\n"), "6 No empty project slots\n6 All banks are full");
    EXPECT_TRUE (capture.sink().contains (spdlog::level::err, "No empty project slots, cannot send: " + project.getFullPathName().toStdString()));
    EXPECT_TRUE (capture.sink().contains (spdlog::level::err, "All banks are full, cannot send: " + sound.getFullPathName().toStdString()));
}
} // namespace
