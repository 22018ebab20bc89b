/*
 * Hands file and data work to a manager, runs planning steps on a pool, and relays the manager's
 * task notices to its own listeners. Each step carries the Clear all count that held when it was
 * asked for; once the count has moved on, a waiting step does not start and a running one can no
 * longer queue anything. Requests made outside a step go to the manager without that test.
 * `clearLock` guards the count.
 */
#include "jobs/ferrin_api.h"

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/device_charset.h"

namespace
{
// The Clear all count at the request of the planning step running on this thread; none off the
// planning pool.
thread_local std::optional<uint64_t> runningStepRequest;

// Stands in as the destination of tasks that concern a single place.
const Locurl emptyPlace { 0, "", "", false, 0 };

// The device place of a download or upload: a folder at the path as given.
Locurl devicePlace (int deviceIndex, const std::string& devicePath)
{
    return Locurl (deviceIndex, juce::String::fromUTF8 (devicePath.data(), static_cast<int> (devicePath.size())), "", true, 0);
}

int transferKind (const std::string& devicePath)
{
    // The slash at the end matters: /samples/kick is a sample, while /samples alone counts as a
    // backup.
    return fromDeviceCharset (devicePath).startsWith ("/samples/") ? FerrinTaskType::sample : FerrinTaskType::backup;
}
} // namespace

FerrinAPI::FerrinAPI (std::unique_ptr<FerrinManagerIfc> m, DeviceCollectionIfc& r) : manager (std::move (m)), registry (r)
{
    formatManager.registerBasicFormats();
    manager->addListener (this);
}

FerrinAPI::~FerrinAPI()
{
    // The manager holds a pointer to this object, so it is taken back before anything is torn
    // down.
    manager->removeListener (this);
    // A planning step queues tasks with the manager: it must have ended before the manager goes.
    // Its device waits end soon after the exit request, so no limit is needed and nothing is killed.
    pool.removeAllJobs (true, -1);
    // Done by hand so that the manager goes while the other members still exist, whatever order
    // they are declared in.
    manager.reset();
}

// Within a planning step the count is compared and the task queued under one lock. A Clear all
// therefore either comes first, and nothing is queued, or waits until the task is with the
// manager, where the clearing that follows finds it. `queueIt` must not take `clearLock` itself,
// for instance by posting a step, as the mutex is not recursive.
void FerrinAPI::queueUnlessCleared (const std::function<void()>& queueIt)
{
    if (! runningStepRequest.has_value())
    {
        queueIt();
        return;
    }
    const std::lock_guard<std::mutex> guard (clearLock);
    if (*runningStepRequest == clearCount)
        queueIt();
}

void FerrinAPI::queue (int kind, Locurl source, Locurl destination, bool multipleSelection)
{
    // Capturing by reference and moving out are fine here, because the lambda runs at most once
    // and before this call returns.
    queueUnlessCleared ([&] { manager->addJob (kind, std::move (source), std::move (destination), multipleSelection); });
}

void FerrinAPI::queueFailed (int kind, Locurl source, Locurl destination, const juce::String& why)
{
    // The log line needs `source` before it is moved from below. It is written even when a Clear
    // all then keeps the task from being listed.
    ferrin::log::error ("Not queued, {}: {}", source.toString(), why);
    queueUnlessCleared ([&] { manager->addFailedTask (kind, std::move (source), std::move (destination), why); });
}

void FerrinAPI::listFailed (int kind, Locurl source, Locurl destination, juce::String why)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    queueFailed (kind, std::move (source), std::move (destination), why);
}

// A step posted from within another step inherits that step's count instead of taking the current
// one. If a step carries 3 and Clear all raises the count to 4, a follow-up it posts still carries
// 3 and is dropped, so a cleared request cannot live on through its later steps.
void FerrinAPI::post (std::function<void()> step)
{
    uint64_t request = 0;
    if (runningStepRequest.has_value())
        request = *runningStepRequest;
    else
    {
        const std::lock_guard<std::mutex> guard (clearLock);
        request = clearCount;
    }
    pool.addJob ([this, request, step = std::move (step)] {
        {
            // The lock is held for this test alone: the step takes the same lock whenever it
            // queues something.
            const std::lock_guard<std::mutex> guard (clearLock);
            if (request != clearCount)
                return;
        }
        runningStepRequest = request;
        step();
        runningStepRequest.reset();
    });
}

void FerrinAPI::endEarlierPlanning()
{
    {
        const std::lock_guard<std::mutex> guard (clearLock);
        // Raised before the pool is emptied, so that a step still running cannot queue anything
        // from here on, however long it takes to notice the exit request.
        ++clearCount;
    }
    // Steps waiting are dropped; the running one sees the exit request at its next look and ends
    // on its own, so nothing waits for it here.
    pool.removeAllJobs (true, 0);
}

void FerrinAPI::clearAll()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Planning has to end before the manager is cleared; the other way round, a running step could
    // add a task to the list just emptied.
    endEarlierPlanning();
    manager->clearAll();
}

// Unlike Clear all, this leaves the tasks already with the manager alone.
void FerrinAPI::endPlanning()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    endEarlierPlanning();
}

// Goes straight to the manager, as do creating a folder and both kinds of renaming, so the Clear
// all count has no say in it. The callback is handed on for the manager to use.
void FerrinAPI::deleteFileNow (int deviceIndex, juce::String location, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    manager->deleteFile (deviceIndex, std::move (location), std::move (onFailure));
}

void FerrinAPI::remove (Locurl item) { queue (FerrinTaskType::remove, std::move (item), emptyPlace); }

void FerrinAPI::createFolder (Locurl folder, std::function<void()> onSuccess, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    manager->createDirectory (folder.location, folder.getFullPath(), std::move (onSuccess), std::move (onFailure));
}

void FerrinAPI::moveWithinMachine (Locurl item) { queue (FerrinTaskType::moveWithinMachine, std::move (item), emptyPlace); }

void FerrinAPI::rename (Locurl from, Locurl to, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    manager->renameFile (from.location, from.getFullPath(), to.getFullPath(), std::move (onFailure));
}

void FerrinAPI::upgradeOs (Locurl osFile, const int& deviceIndex)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    queue (FerrinTaskType::osUpgrade, std::move (osFile), Locurl (deviceIndex, "/", ".", false, 0));
}

// The computer path is the source and the device the destination, so data goes from the computer
// to the device. The device path alone decides between a sample and a backup task.
void FerrinAPI::download (int deviceIndex, std::string devicePath, std::string computerPath)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    queue (transferKind (devicePath), Locurl::fromString (juce::String::fromUTF8 (computerPath.c_str())), devicePlace (deviceIndex, devicePath));
}

// The mirror of the call above: the device is the source and the computer path the destination.
void FerrinAPI::upload (int deviceIndex, std::string devicePath, std::string computerPath, bool multipleSelection)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    queue (transferKind (devicePath), devicePlace (deviceIndex, devicePath), Locurl::fromString (juce::String::fromUTF8 (computerPath.c_str())),
           multipleSelection);
}

void FerrinAPI::moveOnComputer (Locurl source, Locurl destination) { queue (FerrinTaskType::move, std::move (source), std::move (destination)); }
void FerrinAPI::copyData (Locurl source, Locurl destination) { queue (FerrinTaskType::dataCopy, std::move (source), std::move (destination)); }
void FerrinAPI::clearData (Locurl slot) { queue (FerrinTaskType::dataClear, std::move (slot), emptyPlace); }
void FerrinAPI::moveData (Locurl source, Locurl destination) { queue (FerrinTaskType::dataMove, std::move (source), std::move (destination)); }
void FerrinAPI::swapData (Locurl first, Locurl second) { queue (FerrinTaskType::dataSwap, std::move (first), std::move (second)); }
void FerrinAPI::splitAudioChannels (Locurl file) { queue (FerrinTaskType::splitChannels, std::move (file), emptyPlace); }
void FerrinAPI::sumAudioChannels (Locurl file) { queue (FerrinTaskType::sumChannels, std::move (file), emptyPlace); }

void FerrinAPI::renameData (Locurl slot, std::function<void()> onFailure)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    manager->renameData (std::move (slot), std::move (onFailure));
}

void FerrinAPI::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Listeners receive the same shared task object that the manager passed in, not a copy of it.
    listeners.call (&FerrinApiIfc::Listener::taskAdded, task);
}

void FerrinAPI::taskRemoved (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    listeners.call (&FerrinApiIfc::Listener::taskRemoved, task);
}
