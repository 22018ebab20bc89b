/*
 * Turns requests for copies and other queued work into tasks and jobs, and starts short device
 * operations directly. A request waits in the adder's pending queue until the message thread takes
 * it, makes its task, announces it to the listeners and hands its job to the pool. `tasks` holds
 * the listed rows and `jobs` the job objects the manager owns; the two are freed separately, since
 * a job shares its task and may outlive the row. A 100 ms timer frees ended jobs once the pool has
 * let go of them. The task list is touched on the message thread, while `pending` is shared
 * between threads under the adder's lock.
 */
#include "jobs/ferrin_manager.h"

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/audio_file_reader.h"
#include "device_api/device_charset.h"
#include "jobs/accepted_file_kinds.h"
#include "jobs/import_apply_to_all.h"
#include "jobs/job_factory.h"
#include "jobs/job_input_file.h"

namespace
{
constexpr int deleterPeriodMs = 100;
constexpr juce::uint32 addSliceMs = 10;
constexpr int quitBoundMs = 5000;

// Runs one future-returning device call of a direct operation. A call that cannot be started (an
// unsupported command, a stopped worker) throws; that must not reach the message thread, and the
// caller learns of it as of any other failure.
template <class StartCall>
void startDirectCall (const char* what, StartCall&& startCall, const std::function<void()>& onFailure)
{
    try
    {
        // The future is not read here: the outcome reaches the caller through the callbacks handed
        // to the device call.
        [[maybe_unused]] auto future = startCall();
    }
    catch (const std::exception& e)
    {
        // `onFailure` runs here on the calling thread, before the operation that asked has
        // returned, so a caller must be ready for it that early.
        ferrin::log::error ("{} failed: {}", what, e.what());
        if (onFailure)
            onFailure();
    }
}
} // namespace

//==============================================================================
FerrinManager::JobAdder::JobAdder (FerrinManager& o, DeviceCollectionIfc& r, bool needsConfirm, AcceptsFile accepts)
    : owner (o),
      osUpgradeNeedsConfirm (needsConfirm),
      registry (r),
      formatManager (std::make_unique<juce::AudioFormatManager>()),
      acceptsFile (accepts ? std::move (accepts) : AcceptsFile (deviceFamilyAcceptsFile))
{
    // An AudioFormatManager starts with no formats; `totalSize` reads audio lengths through the
    // ones registered here.
    formatManager->registerBasicFormats();
}

FerrinManager::JobAdder::~JobAdder()
{
    // An update still posted would otherwise call into an adder that is being destroyed.
    cancelPendingUpdate();
}

// The size that goes with the task. A file the destination device accepts counts at its size on
// disk; other readable audio counts as 16-bit samples, so a stereo file of 48000 samples gives 2 *
// 48000 * 2 = 192000 bytes. Negative lengths are raised to 0 first, because the cast to unsigned
// would make them enormous.
uint64_t FerrinManager::JobAdder::totalSize (const Locurl& source, const Locurl& destination)
{
    if (source.isComputer() && destination.location != LocurlLocation::computer && registry.hasDevice (destination.location))
    {
        if (auto device = registry.getDevice (destination.location).lock())
        {
            const auto info = device->getDeviceInfo();
            if (acceptsFile (info.deviceId, source.name))
                return static_cast<uint64_t> (juce::jmax<juce::int64> (0, computerFileFromPath (source.getFullPath()).getSize()));
        }
    }

    // Anything not on the computer brings its size along in the Locurl, so the device is not asked
    // for it here.
    if (! source.isComputer())
        return source.size;

    if (source.getFullPath().startsWith ("http"))
        return 0;

    // Only a regular file is opened: the reader's open would block the message thread for good on
    // a FIFO.
    const auto file = computerFileFromPath (source.getFullPath());
    if (whyInputFileIsRefused (file).isEmpty())
        if (std::unique_ptr<juce::AudioFormatReader> reader { createAudioFileReader (*formatManager, file) })
            return static_cast<uint64_t> (reader->numChannels) * static_cast<uint64_t> (juce::jmax<juce::int64> (0, reader->lengthInSamples)) * 2u;

    // Reached when the file is refused or no reader can be made for it.
    return source.getSize();
}

// On the message thread the raw request is stored and the caller returns at once, leaving the
// measuring to `handleAsyncUpdate`. Any other thread measures the file itself, which spares the
// message thread the file access, and enqueues a finished task.
void FerrinManager::JobAdder::add (int kind, Locurl&& source, Locurl&& destination, bool multipleSelection)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            const juce::ScopedLock sl (lock);
            pending.emplace (nullptr, kind, multipleSelection, std::move (source), std::move (destination));
        }
        triggerAsyncUpdate();
        return;
    }
    // Measured in its own statement, because the next one moves both Locurls away.
    const auto size = totalSize (source, destination);
    enqueue (std::make_shared<FerrinTask> (kind, std::move (source), std::move (destination), size, osUpgradeNeedsConfirm, multipleSelection));
}

void FerrinManager::JobAdder::enqueue (std::shared_ptr<FerrinTask> task)
{
    {
        const juce::ScopedLock sl (lock);
        // A non-null task marks the entry as ready; the kind and the empty Locurls beside it are
        // never read.
        pending.emplace (std::move (task), 0, false, Locurl(), Locurl());
    }
    triggerAsyncUpdate();
}

void FerrinManager::JobAdder::handleAsyncUpdate()
{
    const juce::ScopedLock sl (lock);

    // Asked at the start of a batch, not between its slices: the pool may have emptied the waiting
    // rows by then, and `importApplyToAll` would be reset halfway through the batch.
    if (! continuingBatch)
    {
        // Waiting tasks are the latest: looked for from the back, the search stays short however
        // many finished tasks the queue lists.
        const auto anyWaiting = std::any_of (owner.tasks.rbegin(), owner.tasks.rend(),
                                             [] (const auto& t) { return t->status.load() == FerrinTaskStatus::waiting; });
        if (! anyWaiting)
            importApplyToAll = false;
    }

    // A long batch is made and added in slices, so that the message thread gets back to input and
    // painting in between; the rest keeps its order and comes next.
    const auto sliceEnd = juce::Time::getMillisecondCounter() + addSliceMs;
    while (! pending.empty())
    {
        auto request = pending.pop();
        if (request.task == nullptr)
        {
            const auto size = totalSize (request.source, request.destination);
            request.task = std::make_shared<FerrinTask> (request.kind, std::move (request.source), std::move (request.destination), size,
                                                         osUpgradeNeedsConfirm, request.multipleSelection);
        }
        // Listeners are called from here with the lock held. It is re-entrant, so they may ask for
        // `getTasksBeingListed`, but another thread adding a request waits until the slice ends.
        owner.addTask (std::move (request.task));
        // Checked after adding, so a slice moves on by at least one task however long that one
        // took.
        if (juce::Time::getMillisecondCounter() >= sliceEnd)
            break;
    }
    continuingBatch = ! pending.empty();
    if (continuingBatch)
        triggerAsyncUpdate();
}

//==============================================================================
void FerrinManager::JobDeleter::timerCallback()
{
    // Ticks only while there are jobs: an idle queue costs the message thread nothing.
    if (owner.jobs.isEmpty())
    {
        stopTimer();
        return;
    }
    for (int i = 0; i < owner.jobs.size(); ++i)
    {
        auto* job = owner.jobs.getUnchecked (i);
        // The job's own status, not the task's: `removeTask` can mark a task failed while its job
        // is still working.
        const auto status = job->getStatus();
        if (status != FerrinTaskStatus::done && status != FerrinTaskStatus::failed)
            continue;

        // A job sets its final status before `runJob` returns, so the pool may still be using the
        // object. It is left for a later tick.
        if (owner.pool.contains (job))
        {
            ferrin::log::warn ("JobDeleter: ThreadPool job marked as done, but still in pool.");
            return;
        }
        owner.jobs.remove (i);
        delete job;
        // At most one job is freed per tick, so 50 ended jobs take about five seconds. Returning
        // also avoids going on with an index that the removal has shifted.
        return;
    }
}

//==============================================================================
FerrinManager::FerrinManager (DeviceCollectionIfc& r, bool osUpgradeNeedsConfirm, AcceptsFile acceptsFile, MakeJob jobMaker)
    : registry (r),
      makeJob (jobMaker ? std::move (jobMaker) : MakeJob (createJob)),
      adder (*this, r, osUpgradeNeedsConfirm, std::move (acceptsFile)), deleter (*this)
{
}

FerrinManager::~FerrinManager()
{
    // The timer and the pending update go first, so that neither touches `tasks` or `jobs` while
    // these are taken apart.
    deleter.stopTimer();
    adder.cancelPendingUpdate();

    for (auto& task : tasks)
    {
        task->stop = true;
        // From here on the task's callbacks no longer reach this manager.
        leaveTask (*task);
    }
    // Jobs still running keep their tasks alive through their own shared pointers.
    tasks.clear();

    // Every job stops soon after its exit request (long work asks between its blocks). One that has
    // not after the bound is named in the log, the place to look when a quit hangs, and still
    // waited for: killing it could leave a lock held or a file half written.
    if (! pool.removeAllJobs (true, quitBoundMs))
    {
        for (auto* job : jobs)
            if (pool.contains (job))
                ferrin::log::error ("Quit waits for \"{}\", which has not stopped {} ms after it was asked to", job->getJobName(), quitBoundMs);
        // A timeout of -1 waits without limit.
        pool.removeAllJobs (true, -1);
    }

    // The pool was told not to delete its jobs, so they are freed here, once it holds none of
    // them.
    for (auto* job : jobs)
        delete job;
    jobs.clear();
}

void FerrinManager::addJob (int kind, Locurl source, Locurl destination, bool multipleSelection)
{
    adder.add (kind, std::move (source), std::move (destination), multipleSelection);
}

int FerrinManager::getTasksBeingListed() const
{
    const juce::ScopedLock sl (adder.lock);
    // Counts what the message thread has yet to take; an entry leaves the count just before it
    // becomes a row.
    return static_cast<int> (adder.pending.size());
}

void FerrinManager::addFailedTask (int kind, Locurl source, Locurl destination, juce::String message)
{
    auto task = std::make_shared<FerrinTask> (kind, std::move (source), std::move (destination), 0, adder.osUpgradeNeedsConfirm, false);
    task->setMessage (message);
    // Set before the task is queued: `addTask` sees the status and makes no job. Going through the
    // same queue keeps the row in order with the other requests.
    task->status = FerrinTaskStatus::failed;
    adder.enqueue (std::move (task));
}

void FerrinManager::addTask (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // macOS writes "._" companion files beside real ones on some volumes. They get neither a row
    // nor a job.
    if (task->getName().startsWith ("._"))
        return;

    task->listeners.add (this);
    // Listeners hear of the task before it is in `tasks`, so an index for it is not valid yet
    // during the call.
    listeners.call ([&] (FerrinManagerIfc::Listener& l) { l.taskAdded (task); });
    tasks.push_back (task);

    // Remembered so that a retry does not make a job for it. For other tasks the factory may
    // return null, and the row then stays listed without a job.
    if (task->status.load() == FerrinTaskStatus::failed)
        failedBeforeStart.insert (task.get());
    else if (auto job = makeJob (task->type, task, registry))
        startJob (std::move (job), false);
}

void FerrinManager::startJob (std::unique_ptr<FerrinJob> job, bool toFront)
{
    auto* raw = job.release();
    // `false` keeps ownership with the manager. The job may start before it is in `jobs`, which is
    // harmless: jobs are freed on the message thread, and that is busy here.
    pool.addJob (raw, false);
    if (toFront)
        pool.moveJobToFront (raw);
    jobs.add (raw);
    // The deleter stops its timer when no jobs are left, so the next job has to start it again.
    if (! deleter.isTimerRunning())
        deleter.startTimer (deleterPeriodMs);
}

void FerrinManager::leaveTask (FerrinTask& task)
{
    task.listeners.remove (this);
    // The set holds bare addresses. One left behind could match a later task allocated at the same
    // place and block its retry.
    failedBeforeStart.erase (&task);
}

void FerrinManager::releaseJobsNotStarted (const FerrinTask& task)
{
    // A job the pool has just started is left to it: it sees the stop and ends by itself, and the
    // deleter takes it then.
    for (int i = jobs.size(); --i >= 0;)
    {
        auto* job = jobs.getUnchecked (i);
        // Neither interrupts nor waits: the call succeeds only if the pool no longer holds the
        // job. The loop runs backwards so that a removal does not shift the entries still to be
        // looked at.
        if (job->getTask().get() == &task && pool.removeJob (job, false, 0))
        {
            jobs.remove (i);
            delete job;
        }
    }
}

// Removing can take two calls. The first on a waiting row cancels it and leaves it listed as
// failed; the first on a working row asks its job to stop. The next call drops the row.
void FerrinManager::removeTask (int index)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (index < 0 || index >= static_cast<int> (tasks.size()))
    {
        ferrin::log::error ("No task with index {}", index);
        return;
    }

    // A copy of the pointer, which keeps the task alive after it is erased from the list.
    auto task = tasks[static_cast<size_t> (index)];
    if (task->stop.load())
    {
        // Already asked to stop: marked failed, it takes the branch below that drops the row, even
        // if its job has not ended yet.
        task->status = FerrinTaskStatus::failed;
        task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
    }

    switch (task->status.load())
    {
        case FerrinTaskStatus::created:
        case FerrinTaskStatus::waiting:
            task->stop = true;
            task->status = FerrinTaskStatus::failed;
            task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
            // A job that will never run holds nothing for anyone: it goes now, not with the manager.
            releaseJobsNotStarted (*task);
            break;

        case FerrinTaskStatus::done:
        case FerrinTaskStatus::failed:
            // Called while the task is still in `tasks`. A listener must not change the list here,
            // since the erase below relies on the same index.
            listeners.call ([&] (FerrinManagerIfc::Listener& l) { l.taskRemoved (task); });
            tasks.erase (tasks.begin() + index);
            leaveTask (*task);
            break;

        default:
            task->stop = true;
            // A device call in progress looks at the job's exit request, not at the task.
            for (auto* job : jobs)
                if (job->getTask() == task && pool.contains (job))
                    job->signalJobShouldExit();
            break;
    }
}

void FerrinManager::removeTasksWithStatus (std::optional<int> status)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Backwards, so that an erased row does not shift those still to come. The index is checked
    // again because listeners run inside `removeTask`.
    for (int i = static_cast<int> (tasks.size()) - 1; i >= 0; --i)
        if (i < static_cast<int> (tasks.size()) && (! status.has_value() || *status == tasks[static_cast<size_t> (i)]->status.load()))
            removeTask (i);
}

void FerrinManager::clearAll()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    {
        // The pending requests go first, or a later slice would list them after the clearing. The
        // lock is released before the rows are removed, so listeners are not called under it.
        const juce::ScopedLock sl (adder.lock);
        while (! adder.pending.empty())
            adder.pending.pop();
        // The next request starts a new batch and checks `importApplyToAll` afresh.
        adder.continuingBatch = false;
    }
    // One pass over the rows: ended ones leave, waiting ones turn failed, and working ones are
    // asked to stop.
    removeTasksWithStatus (std::nullopt);
}

void FerrinManager::retryRequested (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! task->retry.load())
        return;
    // Taken back at once, so that a repeated notification for the same request starts no second
    // job.
    task->retry = false;
    if (failedBeforeStart.count (task.get()) != 0)
        return;

    // A retry gets a new job, whose constructor puts the task back to waiting; it goes to the
    // front of the pool's queue. The earlier job remains the deleter's to free.
    if (auto job = makeJob (task->type, task, registry))
        startJob (std::move (job), true);
}

//==============================================================================
void FerrinManager::createDirectory (int deviceIndex, juce::String path, std::function<void()> onSuccess, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The locked pointer keeps the device alive while the call is started. If the device has gone,
    // neither callback is called.
    auto device = registry.getDevice (deviceIndex).lock();
    if (device == nullptr)
        return;

    const auto devicePath = toDeviceCharset (path);
    // The plain command is preferred; the raw file system serves devices without it. Delete and
    // rename choose the same way.
    if (device->isFsCreateDirSupported())
        startDirectCall (
            "Create folder", [&] { return device->fsCreateDirAsync (devicePath, onSuccess, onFailure); }, onFailure);
    else if (device->isFsRawCreateDirSupported())
        startDirectCall (
            "Create folder", [&] { return device->fsRawCreateDirAsync (devicePath, onSuccess, onFailure); }, onFailure);
}

void FerrinManager::deleteFile (int deviceIndex, juce::String location, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto device = registry.getDevice (deviceIndex).lock();
    if (device == nullptr)
        return;

    // `location` is a Locurl in string form, so its path is extracted before the conversion to the
    // device's characters.
    const auto devicePath = toDeviceCharset (Locurl::fromString (location).getFullPath());
    if (device->isFsDeleteFileSupported())
        startDirectCall (
            "Delete file", [&] { return device->fsDeleteFileAsync (devicePath, onFailure); }, onFailure);
    else if (device->isFsRawDeleteFileSupported())
        startDirectCall (
            "Delete file", [&] { return device->fsRawDeleteFileAsync (devicePath, onFailure); }, onFailure);
}

void FerrinManager::renameFile (int deviceIndex, juce::String from, juce::String to, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto device = registry.getDevice (deviceIndex).lock();
    if (device == nullptr)
        return;

    const auto oldPath = toDeviceCharset (from);
    const auto newPath = toDeviceCharset (to);
    if (device->isFsRenameFileSupported())
        startDirectCall (
            "Rename file", [&] { return device->fsRenameFileAsync (oldPath, newPath, onFailure); }, onFailure);
    else if (device->isFsRawRenameFileSupported())
        startDirectCall (
            "Rename file", [&] { return device->fsRawRenameFileAsync (oldPath, newPath, onFailure); }, onFailure);
}

void FerrinManager::renameData (Locurl slot, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto device = registry.getDevice (slot.location).lock();
    // Slots have a single rename command and no raw fallback, so a device without it ends the
    // request here.
    if (device == nullptr || ! device->isDataRenameSupported())
        return;

    const auto path = toDeviceCharset (slot.path);
    const auto newName = toDeviceCharset (slot.name);
    startDirectCall (
        "Rename slot", [&] { return device->dataRenameAsync (path, newName, onFailure); }, onFailure);
}
