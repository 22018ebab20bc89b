/*
 * Gives a queued job's record its displayed texts and its way to notify listeners. Name and
 * message are returned as copies made under the lock, because the pool thread may write them while
 * a view reads; the status text takes no lock, as it reads only atomics. Listener calls are handed
 * to TaskCallDelivery instead of being made here.
 */
#include "jobs/ferrin_task.h"

#include "jobs/task_call_delivery.h"

juce::String FerrinTaskStatus::toText (int status)
{
    switch (status)
    {
        case preparing: return "Preparing";
        case inProgress: return "In Progress";
        case done: return "Done";
        case failed: return "Failed";
        default: return "Waiting";
    }
}

FerrinTask::FerrinTask (int typeIn, Locurl sourceIn, Locurl destinationIn, uint64_t totalSizeIn, bool needsConfirm, bool multiple)
    : type (typeIn), source (std::move (sourceIn)), destination (std::move (destinationIn)), totalSize (totalSizeIn),
      osUpgradeNeedsConfirm (needsConfirm), multipleSelection (multiple)
{
}

juce::String FerrinTask::getName()
{
    const std::lock_guard<std::mutex> guard (mutex);
    if (customName.has_value())
        return *customName;
    // A folder is recognised by what it lacks: a device source with an empty name and size 0. With
    // a name, or with any size, the source falls through to its plain name.
    const bool deviceFolder = ! source.isComputer() && source.name.isEmpty() && source.getSize() == 0;
    if (type != FerrinTaskType::remove && deviceFolder)
        return source.getFullPath();
    return source.name;
}

void FerrinTask::setName (const juce::String& newName)
{
    const std::lock_guard<std::mutex> guard (mutex);
    customName = newName;
}

juce::String FerrinTask::getMessage()
{
    const std::lock_guard<std::mutex> guard (mutex);
    return message;
}

void FerrinTask::setMessage (const juce::String& newMessage)
{
    const std::lock_guard<std::mutex> guard (mutex);
    message = newMessage;
}

juce::String FerrinTask::getStatusText() const
{
    return stop.load() ? juce::String ("Cancelled") : FerrinTaskStatus::toText (status.load());
}

bool FerrinTask::fireCallbackAsync (ListenerCall call)
{
    return TaskCallDelivery::post (shared_from_this(), call);
}
