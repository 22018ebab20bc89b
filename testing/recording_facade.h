#pragma once

// A job facade for view tests: it records what a view asks of it and keeps a queue of tasks that
// the test fills, announcing additions and removals to its listeners at once on the message
// thread, as the real facade does. removeTask removes the task at that position, as the real
// queue does; nothing runs.
//
//     RecordingFacade api;
//     auto task = api.add (FerrinTaskType::copy, source, destination);
//     view.deleteKeyPressed (0);
//     EXPECT_EQ (api.calls, juce::StringArray { "removeTask 0" });

#include <memory>
#include <vector>

#include "jobs/ferrin_api_ifc.h"

namespace ferrin::testing
{
class RecordingFacade : public FerrinApiIfc
{
public:
    // Makes a task, lists it and announces it.
    std::shared_ptr<FerrinTask> add (int type, Locurl source, Locurl destination, uint64_t totalSize = 0);
    void announce (std::shared_ptr<FerrinTask> task);

    juce::StringArray calls;
    std::vector<std::shared_ptr<FerrinTask>> tasks;
    std::vector<std::pair<Locurl, Locurl>> copiesFromMachine;

    void addListener (Listener* l) override { listeners.add (l); }
    void removeListener (Listener* l) override { listeners.remove (l); }
    int listenerCount() const { return listeners.size(); }

    void removeTask (int index) override;
    void clearFinished() override;
    void clearAll() override;
    void copyFromMachine (Locurl source, Locurl destination) override;

    void endPlanning() override { calls.add ("endPlanning"); }
    void copy (const Locurl&, const Target&) override { calls.add ("copy"); }
    void sendSpecialFile (Locurl, const Target&) override { calls.add ("sendSpecialFile"); }
    void sendSpecialFilesInFolder (Locurl, const Target&) override { calls.add ("sendSpecialFilesInFolder"); }
    void listFailed (int, Locurl, Locurl, juce::String why) override { calls.add ("listFailed " + why); }
    void deleteFileNow (int, juce::String, std::function<void()>) override { calls.add ("deleteFileNow"); }
    void remove (Locurl) override { calls.add ("remove"); }
    void createFolder (Locurl, std::function<void()>, std::function<void()>) override { calls.add ("createFolder"); }
    void moveWithinMachine (Locurl) override { calls.add ("moveWithinMachine"); }
    void rename (Locurl, Locurl, std::function<void()>) override { calls.add ("rename"); }
    void upgradeOs (Locurl osFile, const int& deviceIndex) override;
    void download (int, std::string, std::string) override { calls.add ("download"); }
    void upload (int, std::string, std::string, bool) override { calls.add ("upload"); }
    void moveOnComputer (Locurl, Locurl) override { calls.add ("moveOnComputer"); }
    void copyData (Locurl, Locurl) override { calls.add ("copyData"); }
    void clearData (Locurl) override { calls.add ("clearData"); }
    void moveData (Locurl, Locurl) override { calls.add ("moveData"); }
    void swapData (Locurl, Locurl) override { calls.add ("swapData"); }
    void sendBackupToEmpty (Locurl, int) override { calls.add ("sendBackupToEmpty"); }
    void splitAudioChannels (Locurl) override { calls.add ("splitAudioChannels"); }
    void sumAudioChannels (Locurl) override { calls.add ("sumAudioChannels"); }
    void renameData (Locurl, std::function<void()>) override { calls.add ("renameData"); }

private:
    void removeAt (size_t index);

    juce::ListenerList<Listener> listeners;
};
} // namespace ferrin::testing
