/*
 * Keeps the queue in a plain vector and tells the listeners once the vector has changed, so that a
 * listener looking at the tasks finds the new state. Requests are first logged as text in calls,
 * whether or not they have an effect. The removing ones then go through removeAt, one announcement
 * per task.
 */
#include "testing/recording_facade.h"

namespace ferrin::testing
{
std::shared_ptr<FerrinTask> RecordingFacade::add (int type, Locurl source, Locurl destination, uint64_t totalSize)
{
    auto task = std::make_shared<FerrinTask> (type, std::move (source), std::move (destination), totalSize, false, false);
    announce (task);
    return task;
}

void RecordingFacade::announce (std::shared_ptr<FerrinTask> task)
{
    tasks.push_back (task);
    listeners.call (&Listener::taskAdded, task);
}

void RecordingFacade::removeAt (size_t index)
{
    // This copy keeps the task alive past the erase, for the listeners.
    auto task = tasks[index];
    tasks.erase (tasks.begin() + static_cast<std::ptrdiff_t> (index));
    listeners.call (&Listener::taskRemoved, task);
}

void RecordingFacade::removeTask (int index)
{
    calls.add ("removeTask " + juce::String (index));
    if (juce::isPositiveAndBelow (index, static_cast<int> (tasks.size())))
        removeAt (static_cast<size_t> (index));
}

void RecordingFacade::clearFinished()
{
    calls.add ("clearFinished");
    // Runs from the back, so that an erase shifts only tasks already checked: removing 1 of 0, 1,
    // 2 moves the old 2.
    for (auto i = tasks.size(); i-- > 0;)
        if (tasks[i]->status.load() == FerrinTaskStatus::done)
            removeAt (i);
}

void RecordingFacade::clearAll()
{
    calls.add ("clearAll");
    for (auto i = tasks.size(); i-- > 0;)
        removeAt (i);
}

void RecordingFacade::copyFromMachine (Locurl source, Locurl destination)
{
    calls.add ("copyFromMachine " + destination.name);
    copiesFromMachine.emplace_back (std::move (source), std::move (destination));
}

void RecordingFacade::upgradeOs (Locurl osFile, const int& deviceIndex)
{
    calls.add ("upgradeOs " + juce::String (deviceIndex) + " " + osFile.toString());
}
} // namespace ferrin::testing
