// Folder copies through the facade, the manager and the simulator on virtual MIDI ports: the tree
// that arrives is the source's tree, once, empty folders included.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "scratch_folder.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::pumpUntil;

namespace
{
using Paths = std::vector<juce::String>;

struct FolderCopyTrees : ::testing::Test
{
    // A device with both file systems; its sample file system holds
    //   /samples/Kit/kick, /samples/Kit/Empty/, /samples/Kit/Sub/snare, /samples/Kit/Sub/Deeper/,
    //   /Loops/Empty/
    // and its raw one lists /samples/Kit/Empty/ and /samples/Kit/Sub/Deeper/ as well.
    void connect()
    {
        auto& sim = stack.sim;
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
        return pumpUntil ([&] {
            if (stack.api->getPlanningStepCount() != 0 || stack.manager().getJobCount() != 0)
                return false;
            for (const auto& task : stack.manager().getTasks())
                if (task->status.load() < FerrinTaskStatus::done)
                    return false;
            return ! stack.manager().getTasks().empty();
        });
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
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
        const auto chosen = scratch / (juce::String ("chosen-") + juce::String (&c - cases));
        ASSERT_TRUE (chosen.createDirectory());

        c.request (*stack.api, device, chosen);
        ASSERT_TRUE (allEnded());

        EXPECT_EQ (treeBelow (chosen), c.tree);
        EXPECT_EQ (tasksOfKind (FerrinTaskType::emptyFolder), c.emptyFolders);
        for (const auto& task : stack.manager().getTasks())
            EXPECT_EQ (task->getStatusText(), "Done") << task->getName() << ": " << task->getMessage();
    }
}
} // namespace
