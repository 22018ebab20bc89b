/*
 * Checks the facade through which jobs are queued, first by itself and then over the real manager.
 * In the first part the facade owns a recording manager that runs nothing: a queued job is kept as
 * a Queued entry, other calls as a line of text, and the tests compare these with what was asked.
 * In the second part real files are moved, split and summed. There tasks are listed and retried
 * through the message loop, so a test must pump messages before it looks at results, and must
 * destroy the facade before the listeners and files it uses.
 */
#include <gtest/gtest.h>

#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::pumpUntil;

namespace
{
// The arguments of one addJob call, kept as they came.
struct Queued
{
    int kind;
    Locurl source, destination;
    bool multiple;
};

// Records what the facade hands to its manager.
struct RecordingManager : FerrinManagerIfc
{
    // Holds a single listener, which is the facade itself. A test calls through this pointer to
    // play the manager's part.
    void addListener (Listener* l) override { listener = l; }
    void removeListener (Listener* l) override
    {
        // Removing some other listener must not drop the registered one.
        if (listener == l)
            listener = nullptr;
    }
    void removeTask (int index) override { calls.add ("removeTask " + juce::String (index)); }
    void clearAll() override { calls.add ("clearAll"); }
    void clearFinished() override { calls.add ("clearFinished"); }
    // The two callbacks are dropped, so neither success nor failure is ever reported back; only
    // the forwarding can be tested here.
    void createDirectory (int d, juce::String path, std::function<void()>, std::function<void()>) override
    {
        calls.add ("createDirectory " + juce::String (d) + " " + path);
    }
    void deleteFile (int d, juce::String location, std::function<void()>) override { calls.add ("deleteFile " + juce::String (d) + " " + location); }
    void renameFile (int d, juce::String from, juce::String to, std::function<void()>) override
    {
        calls.add ("renameFile " + juce::String (d) + " " + from + " " + to);
    }
    void renameData (Locurl slot, std::function<void()>) override { calls.add ("renameData " + slot.path + " " + slot.name); }
    void addJob (int kind, Locurl source, Locurl destination, bool multiple) override { queued.push_back ({ kind, source, destination, multiple }); }
    void addFailedTask (int kind, Locurl, Locurl, juce::String message) override { calls.add ("addFailedTask " + juce::String (kind) + " " + message); }

    Listener* listener = nullptr;
    juce::StringArray calls;
    std::vector<Queued> queued;
};

struct FerrinApiTest : ::testing::Test
{
    FerrinApiTest()
    {
        auto owned = std::make_unique<RecordingManager>();
        // Taken before the ownership moves into the facade. The pointer is valid only as long as
        // `api` lives.
        manager = owned.get();
        api = std::make_unique<FerrinAPI> (std::move (owned), registry);
    }

    // Needs at least one queued job, as back() on an empty vector is undefined.
    const Queued& last() const { return manager->queued.back(); }

    // Declared before `api`, so it outlives the facade that is given a reference to it.
    DeviceRegistryStandIn registry;
    RecordingManager* manager = nullptr;
    std::unique_ptr<FerrinAPI> api;
};

TEST_F (FerrinApiTest, QueuingOperationsGiveKindPlacesAndFlag)
{
    const Locurl a (5, "/projects", "3", false, 10);
    const Locurl b (5, "/projects", "4", false, 20);
    const Locurl file = Locurl::fromFile (juce::File ("/tmp/a.wav"));
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int kind;
        Locurl source, destination;
    };
    // Operations with one place must leave the destination at its default. upgradeOs gets only a
    // device number and has to build the place itself: 5 becomes the path "/" with the name "." on
    // device 5.
    const Case cases[] = {
        { "remove", [&] { api->remove (a); }, FerrinTaskType::remove, a, {} },
        { "moveWithinMachine", [&] { api->moveWithinMachine (a); }, FerrinTaskType::moveWithinMachine, a, {} },
        { "upgradeOs", [&] { api->upgradeOs (file, 5); }, FerrinTaskType::osUpgrade, file, Locurl (5, "/", ".", false, 0) },
        { "moveOnComputer", [&] { api->moveOnComputer (file, file); }, FerrinTaskType::move, file, file },
        { "copyData", [&] { api->copyData (a, b); }, FerrinTaskType::dataCopy, a, b },
        { "clearData", [&] { api->clearData (a); }, FerrinTaskType::dataClear, a, {} },
        { "moveData", [&] { api->moveData (a, b); }, FerrinTaskType::dataMove, a, b },
        { "swapData", [&] { api->swapData (a, b); }, FerrinTaskType::dataSwap, a, b },
        { "splitAudioChannels", [&] { api->splitAudioChannels (file); }, FerrinTaskType::splitChannels, file, {} },
        { "sumAudioChannels", [&] { api->sumAudioChannels (file); }, FerrinTaskType::sumChannels, file, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.call();
        EXPECT_EQ (last().kind, c.kind);
        EXPECT_EQ (last().source.toString(), c.source.toString());
        EXPECT_EQ (last().destination.location, c.destination.location);
        EXPECT_EQ (last().destination.toString(), c.destination.toString());
        EXPECT_FALSE (last().multiple);
    }
}

TEST_F (FerrinApiTest, DownloadAndUploadChooseTheKindByTheDevicePath)
{
    // Only a path below "/samples/" makes a sample job. The folder itself, with nothing after it,
    // and a path without the leading slash both fall to backup.
    const std::pair<const char*, int> cases[] = {
        { "/samples/x", FerrinTaskType::sample },
        { "/samples", FerrinTaskType::backup },
        { "samples/x", FerrinTaskType::backup },
        { "/projects/3", FerrinTaskType::backup },
    };
    for (const auto& [path, kind] : cases)
    {
        SCOPED_TRACE (path);
        // The directions are the device's: download takes a computer file to the device, and
        // upload brings a device path to the computer.
        api->download (5, path, "/tmp/in.wav");
        EXPECT_EQ (last().kind, kind);
        EXPECT_EQ (last().source.getFullPath(), "/tmp/in.wav");
        // The device path goes whole into the destination's path, with an empty name and marked as
        // a folder; it is not split into folder and file.
        EXPECT_EQ (last().destination.toString(), Locurl (5, path, "", true, 0).toString());
        EXPECT_TRUE (last().destination.isDirectory);

        api->upload (5, path, "/tmp/out", true);
        EXPECT_EQ (last().kind, kind);
        EXPECT_EQ (last().source.path, path);
        EXPECT_EQ (last().source.location, 5);
        EXPECT_EQ (last().destination.getFullPath(), "/tmp/out");
        EXPECT_TRUE (last().multiple);
    }
}

TEST_F (FerrinApiTest, ForwardedOperations)
{
    // The location must arrive as it was given. The colon in "a:b" and the prefix are not parsed
    // on the way.
    api->deleteFileNow (5, "am://dev5@/a:b", {});
    api->createFolder (Locurl (5, "/samples", "new", true, 0), {}, {});
    api->rename (Locurl (5, "/samples", "a", false, 0), Locurl (5, "/samples", "b", false, 0), {});
    api->renameData (Locurl (5, "/projects/3", "Name", false, 0), {});
    api->clearFinished();
    api->clearAll();
    api->removeTask (2);
    // Comparing the whole list also checks the order and that no operation made a second call.
    // Path and name are joined for folders and renames, as "/samples" and "new" give
    // "/samples/new", while renameData passes on the place itself.
    EXPECT_EQ (manager->calls, (juce::StringArray { "deleteFile 5 am://dev5@/a:b", "createDirectory 5 /samples/new", "renameFile 5 /samples/a /samples/b", "renameData /projects/3 Name", "clearFinished", "clearAll", "removeTask 2" }));
}

// Keeps shared pointers, so a removed task stays alive and can still be compared.
struct AddedLog : FerrinApiIfc::Listener
{
    void taskAdded (std::shared_ptr<FerrinTask> t) override { added.push_back (t); }
    void taskRemoved (std::shared_ptr<FerrinTask> t) override { removed.push_back (t); }
    std::vector<std::shared_ptr<FerrinTask>> added, removed;
};

TEST_F (FerrinApiTest, ReannouncesTheManagersTasksToListenersAddedBeforeThem)
{
    auto first = std::make_shared<FerrinTask> (0, Locurl(), Locurl(), 0, false, false);
    auto second = std::make_shared<FerrinTask> (0, Locurl(), Locurl(), 0, false, false);
    AddedLog early, late;
    api->addListener (&early);
    // Stands for the manager announcing a task. `late` is not yet registered and gets no replay of
    // it later, though it does hear of the same task's removal.
    manager->listener->taskAdded (first);
    api->addListener (&late);
    manager->listener->taskAdded (second);
    manager->listener->taskRemoved (first);
    EXPECT_EQ (early.added, (std::vector { first, second }));
    EXPECT_EQ (late.added, (std::vector { second }));
    EXPECT_EQ (late.removed, (std::vector { first }));

    // The two logs are locals and die before the fixture's members, so the facade has to go first
    // while its listeners still exist.
    api.reset();
}

// Computer-side jobs through the real facade and manager.
TEST (FerrinApiWithManager, ComputerJobsRunInOrderWithRetryAndClear)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_api_" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    DeviceRegistryStandIn registry;
    auto api = std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false), registry);
    // Casting a reference throws if the facade holds another manager, so the test cannot go on
    // with a wrong one.
    auto& manager = dynamic_cast<FerrinManager&> (api->getManager());
    AddedLog log;
    api->addListener (&log);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (folder.getChildFile ("m" + juce::String (i)).replaceWithText ("move" + juce::String (i)));
    for (int i = 0; i < 3; ++i)
        api->moveOnComputer (Locurl::fromFile (folder.getChildFile ("m" + juce::String (i))), Locurl::fromFile (folder.getChildFile ("moved" + juce::String (i))));
    // The file does not exist yet, so this task must fail while the three moves before it succeed.
    api->splitAudioChannels (Locurl::fromFile (folder.getChildFile ("no-such.wav")));

    // The size is checked first because all_of is true for an empty list. Failed tasks also pass
    // the status check, so the wait does not hang on the split.
    ASSERT_TRUE (pumpUntil ([&] {
        return manager.getTasks().size() == 4 && std::all_of (manager.getTasks().begin(), manager.getTasks().end(), [] (auto& t) {
                   return t->status.load() >= FerrinTaskStatus::done;
               });
    }));
    EXPECT_EQ (log.added.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (folder.getChildFile ("moved" + juce::String (i)).loadFileAsString(), "move" + juce::String (i));
    EXPECT_EQ (manager.getTasks()[3]->status.load(), FerrinTaskStatus::failed);

    // The split failed for want of its file: give it one and retry, then queue a sum behind it.
    auto split = manager.getTasks()[3];
    // The same name the failed task still refers to, so a retry with unchanged places can find it.
    const auto stereo = folder.getChildFile ("no-such.wav");
    ASSERT_TRUE (ferrin::testing::writeWavFile (stereo, ferrin::testing::makeAudio (2, 64, [] (int c, int) { return c == 0 ? 0.5f : -0.5f; }), 44100, 16));
    // The flags are set before the callback is posted, because the manager reads them when the
    // message arrives. A stop flag left on would cancel the new run.
    split->retry = true;
    split->stop = false;
    split->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    api->sumAudioChannels (Locurl::fromFile (stereo));
    // Only the sum is waited for. That the split is done by then shows that the retry ran ahead of
    // it.
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTasks().size() == 5 && manager.getTasks()[4]->status.load() >= FerrinTaskStatus::done; }));
    EXPECT_EQ (split->status.load(), FerrinTaskStatus::done);
    EXPECT_EQ (manager.getTasks()[4]->status.load(), FerrinTaskStatus::done);

    api->clearFinished();
    // Five and not six: the retry ran under its old task, and with that one now done no failed row
    // is left to keep.
    EXPECT_EQ (log.removed.size(), 5u);
    EXPECT_TRUE (manager.getTasks().empty());

    // Ends the facade and its manager before the folder is deleted, and before `log`, which was
    // declared later and would otherwise die first.
    api.reset();
    folder.deleteRecursively();
}
} // namespace
