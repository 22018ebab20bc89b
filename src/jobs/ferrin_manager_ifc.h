#pragma once

#include <functional>
#include <memory>

#include "jobs/ferrin_task.h"
#include "jobs/locurl.h"

// The job queue as the facade sees it. addJob and addFailedTask may be called from any thread;
// everything else on the message thread.
class FerrinManagerIfc
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Message thread, synchronously; taskAdded comes before the task is in the list.
        virtual void taskAdded (std::shared_ptr<FerrinTask>) = 0;
        virtual void taskRemoved (std::shared_ptr<FerrinTask>) = 0;
    };

    virtual ~FerrinManagerIfc() = default;
    virtual void addListener (Listener*) = 0;
    virtual void removeListener (Listener*) = 0;
    virtual void removeTask (int index) = 0;
    virtual void clearAll() = 0;
    virtual void clearFinished() = 0;
    // The direct operations: one device call without a task. The callbacks run on the thread on
    // which the device's answer arrives, never on the message thread.
    virtual void createDirectory (int deviceIndex, juce::String path, std::function<void()> onSuccess, std::function<void()> onFailure) = 0;
    virtual void deleteFile (int deviceIndex, juce::String location, std::function<void()> onFailure) = 0;
    virtual void renameFile (int deviceIndex, juce::String from, juce::String to, std::function<void()> onFailure) = 0;
    virtual void renameData (Locurl slot, std::function<void()> onFailure) = 0;
    virtual void addJob (int kind, Locurl source, Locurl destination, bool multipleSelection) = 0;
    // Lists a task that failed before it could start, with the message that says why (a copy whose
    // planning could not list a device folder). No job is made for it, also not on a retry.
    virtual void addFailedTask (int kind, Locurl source, Locurl destination, juce::String message) = 0;
};
