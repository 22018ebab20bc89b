#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "jobs/ferrin_job.h"
#include "jobs/ferrin_manager_ifc.h"
#include "jobs/patient_thread_pool.h"
#include "jobs/reusable_fifo.h"
#include "state/device_collection.h"

// The job queue: turns requests into tasks, lists them in display order and runs one job per task,
// strictly one after another, on a one-thread pool. Also carries out the four short device
// operations that need no task.
//
// The manager listens to its tasks only while they are listed: tasks outlive it in views and in
// posted calls, so it leaves a task's listeners when the task leaves the list and when it goes.
// Destruction cancels every task and waits until the pool has no job left, killing nothing; a job
// that has not stopped after a few seconds is named in the log.
class FerrinManager : public FerrinManagerIfc, public FerrinTask::Listener
{
public:
    // Whether a computer file is a project file the device (by its device id) accepts as it is.
    using AcceptsFile = std::function<bool (uint8_t deviceId, const juce::String& fileName)>;

    // Makes the job for a task; the job factory unless a test hands in its own jobs.
    using MakeJob = std::function<std::unique_ptr<FerrinJob> (int kind, std::shared_ptr<FerrinTask>, DeviceCollectionIfc&)>;

    FerrinManager (DeviceCollectionIfc& registry, bool osUpgradeNeedsConfirm, AcceptsFile acceptsFile = {}, MakeJob makeJob = {});
    ~FerrinManager() override;

    void addListener (FerrinManagerIfc::Listener* listener) override { listeners.add (listener); }
    void removeListener (FerrinManagerIfc::Listener* listener) override { listeners.remove (listener); }
    void removeTask (int index) override;
    void removeTasksWithStatus (std::optional<int> status);
    // Also drops the tasks made but not listed yet: what the user has not seen at the press must
    // not start after it.
    void clearAll() override;
    void clearFinished() override { removeTasksWithStatus (FerrinTaskStatus::done); }
    void createDirectory (int deviceIndex, juce::String path, std::function<void()> onSuccess, std::function<void()> onFailure) override;
    void deleteFile (int deviceIndex, juce::String location, std::function<void()> onFailure) override;
    void renameFile (int deviceIndex, juce::String from, juce::String to, std::function<void()> onFailure) override;
    void renameData (Locurl slot, std::function<void()> onFailure) override;
    void addJob (int kind, Locurl source, Locurl destination, bool multipleSelection) override;
    void addFailedTask (int kind, Locurl source, Locurl destination, juce::String message) override;

    void retryRequested (std::shared_ptr<FerrinTask> task) override;

    // Message thread; for the queue view and tests.
    const std::vector<std::shared_ptr<FerrinTask>>& getTasks() const { return tasks; }
    int getJobCount() const { return jobs.size(); }
    // Any thread: tasks made (on any thread) that the message thread has not listed yet. Until it
    // has, a finished planning and an empty job list do not mean that the queue is complete.
    int getTasksBeingListed() const;

    // Collects new tasks from any thread and lists them on the message thread.
    class JobAdder : public juce::AsyncUpdater
    {
    public:
        JobAdder (FerrinManager& owner, DeviceCollectionIfc& registry, bool osUpgradeNeedsConfirm, AcceptsFile acceptsFile);
        ~JobAdder() override;

        // From another thread the task is made at once; from the message thread it is made when it is
        // listed, in the listing's slices: its size may take opening the file, and a loop queuing
        // 100,000 requests would otherwise hold the window for seconds.
        void add (int kind, Locurl&& source, Locurl&& destination, bool multipleSelection);
        // Lists the task on the message thread, as made.
        void enqueue (std::shared_ptr<FerrinTask> task);
        // The size a task reports as its total: what will travel, not always the file's size.
        uint64_t totalSize (const Locurl& source, const Locurl& destination);
        void handleAsyncUpdate() override;

        // A task to list, or what to make it of. The flag sits beside the kind: a loop of 100,000
        // requests writes each byte of them into fresh memory.
        struct Request
        {
            Request (std::shared_ptr<FerrinTask> t, int k, bool multiple, Locurl&& from, Locurl&& to)
                : task (std::move (t)), kind (k), multipleSelection (multiple), source (std::move (from)), destination (std::move (to))
            {
            }

            std::shared_ptr<FerrinTask> task;
            int kind = 0;
            bool multipleSelection = false;
            Locurl source, destination;
        };

        FerrinManager& owner;
        juce::CriticalSection lock;
        ReusableFifo<Request> pending;
        // The tasks being added are the rest of a batch that did not fit into one slice.
        bool continuingBatch = false;
        const bool osUpgradeNeedsConfirm;
        DeviceCollectionIfc& registry;
        // Read only after construction, so sizes can be worked out on any thread.
        const std::unique_ptr<juce::AudioFormatManager> formatManager;
        const AcceptsFile acceptsFile;
    };

    // Deletes finished jobs, at most one per 100 ms tick, once the pool has let go of them; it
    // ticks while there are jobs.
    class JobDeleter : public juce::Timer
    {
    public:
        explicit JobDeleter (FerrinManager& o) : owner (o) {}
        void timerCallback() override;
        FerrinManager& owner;
    };

private:
    void addTask (std::shared_ptr<FerrinTask> task);
    void startJob (std::unique_ptr<FerrinJob> job, bool toFront);
    void leaveTask (FerrinTask& task);
    void releaseJobsNotStarted (const FerrinTask& task);

    DeviceCollectionIfc& registry;
    const MakeJob makeJob;
    JobAdder adder;
    JobDeleter deleter;
    PatientThreadPool pool { 1 };
    juce::Array<FerrinJob*> jobs;
    std::vector<std::shared_ptr<FerrinTask>> tasks;
    // Listed tasks that came failed through addFailedTask: they never get a job.
    std::set<const FerrinTask*> failedBeforeStart;
    juce::ListenerList<FerrinManagerIfc::Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (FerrinManager)
};
