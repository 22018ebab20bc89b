// Folder copies through the facade, the manager and the simulator on virtual MIDI ports: the tree
// that arrives is the source's tree, once, empty folders included.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::pumpUntil;

namespace
{
using Paths = std::vector<juce::String>;

struct FolderCopyTrees : ::testing::Test
{
    // A device with both file systems (or only the sample one); its sample file system holds
    //   /samples/Kit/kick, /samples/Kit/Empty/, /samples/Kit/Sub/snare, /samples/Kit/Sub/Deeper/,
    //   /Loops/Empty/
    // and its raw one lists /samples/Kit/Empty/ and /samples/Kit/Sub/Deeper/ as well.
    void connect (bool rawFileSystemToo = true)
    {
        auto& sim = stack.sim;
        if (! rawFileSystemToo)
        {
            auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
            const std::vector<uint8_t> rawFileSystem { 0x14, 0x15, 0x16, 0x24, 0x25, 0x26, 0x27, 0x33, 0x34, 0x37, 0x43, 0x44, 0x47 };
            std::erase_if (ids, [&] (uint8_t id) { return std::find (rawFileSystem.begin(), rawFileSystem.end(), id) != rawFileSystem.end(); });
            sim.setSupportedCommands (ids);
        }
        sim.putSampleFile ("/samples/Kit/kick", backup_fixtures::deviceSampleBytes (300, false, 0, 0, 0, 1));
        sim.addSampleFolder ("/samples/Kit/Empty");
        sim.putSampleFile ("/samples/Kit/Sub/snare", backup_fixtures::deviceSampleBytes (200, false, 0, 0, 0, 2));
        sim.addSampleFolder ("/samples/Kit/Sub/Deeper");
        sim.addSampleFolder ("/Loops/Empty");
        sim.addRawFolder ("/samples/Kit/Empty");
        sim.addRawFolder ("/samples/Kit/Sub/Deeper");
        device = stack.connectSimulator();
        ASSERT_NE (device, 0);
    }

    // Every planned task has ended; false on a hang.
    bool allEnded()
    {
        return pumpUntil ([&] { return stack.allTasksEnded(); });
    }

    // Everything below `root`, as relative paths, folders with a trailing "/", sorted.
    static Paths treeBelow (const juce::File& root)
    {
        Paths paths;
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true))
            paths.push_back (f.getRelativePathFrom (root) + (f.isDirectory() ? "/" : ""));
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    // The same for the device's sample file system below `folder`.
    Paths deviceTreeBelow (const std::string& folder)
    {
        Paths paths;
        const std::function<void (const std::string&)> walk = [&] (const std::string& path) {
            for (const auto& entry : stack.sim.sampleFolderListing (path))
            {
                const auto child = path + "/" + entry.name;
                const auto isFolder = entry.type == 'D';
                paths.push_back (juce::String (child.substr (folder.size() + 1)) + (isFolder ? "/" : ""));
                if (isFolder)
                    walk (child);
            }
        };
        walk (folder);
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    // An empty queue and a new computer folder chosen-<index> for the next case.
    juce::File startCase (long index)
    {
        stack.api->clearAll();
        EXPECT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
        const auto chosen = scratch / (juce::String ("chosen-") + juce::String (index));
        EXPECT_TRUE (chosen.createDirectory());
        return chosen;
    }

    // Every task of the case ended "Done", the tree below the place it went is `tree` and
    // `emptyFolders` empty-folder tasks were queued.
    void expectDone (const Paths& arrived, const Paths& tree, int emptyFolders)
    {
        EXPECT_EQ (arrived, tree);
        EXPECT_EQ (tasksOfKind (FerrinTaskType::emptyFolder), emptyFolders);
        for (const auto& task : stack.manager().getTasks())
            EXPECT_EQ (task->getStatusText(), "Done") << task->getName() << ": " << task->getMessage();
    }

    int tasksOfKind (int kind)
    {
        int count = 0;
        for (const auto& task : stack.manager().getTasks())
            count += task->type == kind ? 1 : 0;
        return count;
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
};

TEST_F (FolderCopyTrees, DeviceFoldersArriveOnTheComputerOnceWithTheirEmptyFolders)
{
    connect();
    struct Case
    {
        const char* name;
        std::function<void (FerrinAPI&, int device, const juce::File& chosen)> request;
        Paths tree;
        int emptyFolders;
    };
    const Paths kitTree { "Kit/", "Kit/Empty/", "Kit/Sub/", "Kit/Sub/Deeper/", "Kit/Sub/snare.wav", "Kit/kick.wav" };
    const Case cases[] = {
        { "Save to Computer of /samples/Kit",
          [] (FerrinAPI& api, int d, const juce::File& chosen) {
              api.copy (Locurl (d, "/samples", "Kit", true, 0), { LocurlLocation::computer, chosen.getFullPathName(), "/samples" });
          },
          kitTree, 2 },
        { "Save to Computer of the empty folder /samples/Kit/Empty",
          [] (FerrinAPI& api, int d, const juce::File& chosen) {
              api.copy (Locurl (d, "/samples/Kit", "Empty", true, 0), { LocurlLocation::computer, chosen.getFullPathName(), "/samples/Kit" });
          },
          { "Empty/" },
          1 },
        { "Save to Computer of /Loops, a folder at the root",
          [] (FerrinAPI& api, int d, const juce::File& chosen) {
              api.copy (Locurl (d, "/", "Loops", true, 0), { LocurlLocation::computer, chosen.getFullPathName(), "/" });
          },
          { "Loops/", "Loops/Empty/" },
          1 },
        { "pasted into the computer browser (copyFromMachine)",
          [] (FerrinAPI& api, int d, const juce::File& chosen) {
              api.copyFromMachine (Locurl (d, "/samples", "Kit", true, 0), Locurl::fromFile (chosen.getChildFile ("Kit")));
          },
          kitTree, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chosen = startCase (&c - cases);

        c.request (*stack.api, device, chosen);
        ASSERT_TRUE (allEnded());
        expectDone (treeBelow (chosen), c.tree, c.emptyFolders);
    }
}

// A device that refuses a listing answers it as an empty folder: the planning asks once more
// rather than copy the folder as an empty one (or as holding only the other file system's entries).
TEST_F (FolderCopyTrees, ARefusedListingIsNotTakenForAnEmptyFolder)
{
    connect();
    const Paths kitTree { "Kit/", "Kit/Empty/", "Kit/Sub/", "Kit/Sub/Deeper/", "Kit/Sub/snare.wav", "Kit/kick.wav" };
    for (const bool paste : { false, true })
    {
        SCOPED_TRACE (paste ? "pasted" : "Save to Computer");
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
        const auto chosen = scratch / (paste ? "pasted" : "saved");
        ASSERT_TRUE (chosen.createDirectory());

        stack.sim.addFault (ferrin::testing::readDirCommand, ferrin::testing::Fault::refusal());
        if (paste)
            stack.api->copyFromMachine (Locurl (device, "/samples", "Kit", true, 0), Locurl::fromFile (chosen.getChildFile ("Kit")));
        else
            stack.api->copy (Locurl (device, "/samples", "Kit", true, 0), { LocurlLocation::computer, chosen.getFullPathName(), "/samples" });
        ASSERT_TRUE (allEnded());

        EXPECT_EQ (treeBelow (chosen), kitTree);
        for (const auto& task : stack.manager().getTasks())
            EXPECT_EQ (task->getStatusText(), "Done") << task->getName() << ": " << task->getMessage();
    }
}

// The computer folder Music/Kit: kick.wav, notes.txt, Sub/snare.wav, the empty folders Empty and
// Sub/Deeper, and a folder named like an audio file, Loops.wav, holding beat.wav.
TEST_F (FolderCopyTrees, ComputerFoldersArriveOnTheComputerAndOnTheDeviceOnceWithTheirEmptyFolders)
{
    connect (false); // a device with raw files too would take only the presets of a folder
    const auto kit = scratch / "Music/Kit";
    for (const auto* name : { "kick.wav", "Sub/snare.wav", "Loops.wav/beat.wav" })
    {
        ASSERT_TRUE (kit.getChildFile (name).getParentDirectory().createDirectory());
        ASSERT_TRUE (ferrin::testing::writeWavFile (kit.getChildFile (name), ferrin::testing::makeAudio (1, 200, [] (int, int i) { return 0.001f * static_cast<float> (i); }), 48000.0, 16));
    }
    ASSERT_TRUE (kit.getChildFile ("notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (kit.getChildFile ("Empty").createDirectory());
    ASSERT_TRUE (kit.getChildFile ("Sub/Deeper").createDirectory());
    const auto lonely = scratch / "Music/Lonely";
    ASSERT_TRUE (lonely.createDirectory());

    struct Case
    {
        const char* name;
        juce::File folder;
        bool toDevice;
        Paths tree; // below the chosen computer folder, or below /samples on the device
        int emptyFolders;
    };
    const Case cases[] = {
        { "Kit into a computer folder", kit, false, { "Kit/", "Kit/Empty/", "Kit/Loops.wav/", "Kit/Loops.wav/beat.wav", "Kit/Sub/", "Kit/Sub/Deeper/", "Kit/Sub/snare.wav", "Kit/kick.wav" }, 2 },
        { "an empty folder into a computer folder", lonely, false, { "Lonely/" }, 1 },
        { "Kit onto the device", kit, true, { "Kit/", "Kit/Empty/", "Kit/Loops.wav/", "Kit/Loops.wav/beat", "Kit/Sub/", "Kit/Sub/Deeper/", "Kit/Sub/snare", "Kit/kick" }, 2 },
        { "an empty folder onto the device", lonely, true, { "Lonely/" }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chosen = startCase (&c - cases);
        ASSERT_TRUE (stack.sim.addSampleFolder ("/samples/" + std::to_string (&c - cases)));
        const auto deviceFolder = "/samples/" + juce::String (&c - cases);

        const auto source = Locurl::fromFile (c.folder);
        if (c.toDevice)
            stack.api->copy (source, { device, deviceFolder, source.path });
        else
            stack.api->copy (source, { LocurlLocation::computer, chosen.getFullPathName(), source.path });
        ASSERT_TRUE (allEnded());
        expectDone (c.toDevice ? deviceTreeBelow (deviceFolder.toStdString()) : treeBelow (chosen), c.tree, c.emptyFolders);
    }
}
} // namespace
