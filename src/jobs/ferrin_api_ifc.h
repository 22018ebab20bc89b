#pragma once

#include <functional>
#include <memory>
#include <string>

#include "jobs/ferrin_task.h"
#include "jobs/locurl.h"

// The one entry through which the user interface asks for work. Message thread only.
class FerrinApiIfc
{
public:
    // Where copies go.
    struct Target
    {
        int location = LocurlLocation::none; // as Locurl::location
        juce::String destinationPath;        // the destination folder
        // The leading part of source folder paths dropped when the source's folders are rebuilt
        // under destinationPath; empty puts everything directly into destinationPath.
        juce::String sourceRoot;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void taskAdded (std::shared_ptr<FerrinTask>) = 0;
        virtual void taskRemoved (std::shared_ptr<FerrinTask>) {}
    };

    virtual ~FerrinApiIfc() = default;
    virtual void addListener (Listener*) = 0;
    virtual void removeListener (Listener*) = 0;
    virtual void copy (const Locurl& source, const Target& target) = 0;
    virtual void copyFromMachine (Locurl source, Locurl destination) = 0;
    virtual void sendSpecialFile (Locurl file, const Target& target) = 0;
    virtual void sendSpecialFilesInFolder (Locurl folder, const Target& target) = 0;
    // Lists a request that cannot be carried out (a drop that cannot be read) as a failed task saying
    // why, so that the user sees it rather than nothing.
    virtual void listFailed (int kind, Locurl source, Locurl destination, juce::String why) = 0;
    virtual void deleteFileNow (int deviceIndex, juce::String location, std::function<void()> onFailure) = 0;
    virtual void remove (Locurl item) = 0;
    virtual void createFolder (Locurl folder, std::function<void()> onSuccess, std::function<void()> onFailure) = 0;
    virtual void moveWithinMachine (Locurl item) = 0;
    virtual void rename (Locurl from, Locurl to, std::function<void()> onFailure) = 0;
    virtual void upgradeOs (Locurl osFile, const int& deviceIndex) = 0;
    virtual void clearFinished() = 0;
    virtual void clearAll() = 0;
    // Ends the planning of every earlier drop and copy without touching the queue: when the device
    // view closes or its device disconnects, nothing still being planned is queued afterwards.
    virtual void endPlanning() = 0;
    virtual void removeTask (int index) = 0;
    // The computer file goes into the device place.
    virtual void download (int deviceIndex, std::string devicePath, std::string computerPath) = 0;
    // The device place is saved to the computer.
    virtual void upload (int deviceIndex, std::string devicePath, std::string computerPath, bool multipleSelection) = 0;
    virtual void moveOnComputer (Locurl source, Locurl destination) = 0;
    virtual void copyData (Locurl source, Locurl destination) = 0;
    virtual void clearData (Locurl slot) = 0;
    virtual void moveData (Locurl source, Locurl destination) = 0;
    virtual void swapData (Locurl first, Locurl second) = 0;
    // Any thread: the copy planning sends backup files here from its own thread.
    virtual void sendBackupToEmpty (Locurl file, int deviceIndex) = 0;
    virtual void splitAudioChannels (Locurl file) = 0;
    virtual void sumAudioChannels (Locurl file) = 0;
    // `slot.name` carries the new name.
    virtual void renameData (Locurl slot, std::function<void()> onFailure) = 0;
};
