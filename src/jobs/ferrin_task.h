#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <juce_events/juce_events.h>

#include "jobs/locurl.h"

// Values of FerrinTask::status.
struct FerrinTaskStatus
{
    enum : int
    {
        created = -1, // no job made for the task (yet)
        waiting = 0,  // a job exists and waits for its turn
        preparing = 1,
        inProgress = 2,
        done = 3,
        failed = 4
    };

    // The queue's text for a status; values outside the list read "Waiting".
    static juce::String toText (int status);
};

// Values of FerrinTask::type: the kind of work; with the sides of source and destination it
// decides the job class.
// The type names are the task record's own; <cstdio> has a remove too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
struct FerrinTaskType
{
    enum : int
    {
        copy = 0,
        reserved = 1,
        remove = 2,
        move = 3,
        moveWithinMachine = 4,
        sysex = 5,
        backup = 6,
        sample = 7,
        osUpgrade = 8,
        emptyFolder = 9,
        dataCopy = 10,
        dataClear = 11,
        dataMove = 12,
        dataSwap = 13,
        splitChannels = 14,
        sumChannels = 15
    };
};
#pragma GCC diagnostic pop

// One queued job's record, shared by the job manager, the job and the views. The job writes the
// atomic fields from the pool thread; `message` and `customName` go only through `mutex`.
// Listeners are called on the message thread only, through fireCallbackAsync. Make tasks with
// std::make_shared: posting a listener call needs shared_from_this.
class FerrinTask : public std::enable_shared_from_this<FerrinTask>
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void retryRequested (std::shared_ptr<FerrinTask>) {}
        virtual void statusChanged (std::shared_ptr<FerrinTask>) {}
        // Posted when the job's prepare step returns and again when the job ends; a listener that
        // reacts to the end of a job looks at `status`.
        virtual void finished (std::shared_ptr<FerrinTask>) {}
        virtual void speedChanged (std::shared_ptr<FerrinTask>) {}
        virtual void progressChanged (std::shared_ptr<FerrinTask>) {}
        virtual void timeLeftChanged (std::shared_ptr<FerrinTask>) {}
    };

    using ListenerCall = void (Listener::*) (std::shared_ptr<FerrinTask>);

    FerrinTask (int type, Locurl source, Locurl destination, uint64_t totalSize, bool osUpgradeNeedsConfirm, bool multipleSelection);

    // The custom name when the user gave one; a device folder (not in a delete) by its full path;
    // otherwise the source's name.
    juce::String getName();
    void setName (const juce::String& newName);
    juce::String getMessage();
    void setMessage (const juce::String& newMessage);
    // What the queue shows: "Cancelled" once `stop` is set, else the status text.
    juce::String getStatusText() const;

    // Posts `call` for every listener to the message thread, also when called there; calls are
    // delivered in batches (task_call_delivery.h), in the order they were posted. The queue holds
    // the task until the call is delivered. False when nothing can be posted to the message thread
    // (the application is shutting down); the call is then lost.
    bool fireCallbackAsync (ListenerCall call);

    std::mutex mutex;
    const int type;
    const Locurl source;
    const Locurl destination;
    std::atomic<bool> stop { false };
    std::atomic<int> status { FerrinTaskStatus::created };
    std::atomic<uint64_t> totalSize;
    const bool osUpgradeNeedsConfirm;
    const bool multipleSelection;
    juce::ListenerList<Listener> listeners; // message thread only
    std::atomic<bool> retry { false };
    std::optional<juce::String> customName; // under mutex
    std::atomic<float> speed { 0.0f };
    std::atomic<float> timeLeft { 0.0f };
    juce::String message; // under mutex
    std::atomic<float> progress { 0.0f };
    std::atomic<float> elapsed { 0.0f };
};
