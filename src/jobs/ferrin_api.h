#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/rpc_device_ifc.h"

#include "jobs/ferrin_api_ifc.h"
#include "jobs/ferrin_manager_ifc.h"
#include "jobs/patient_thread_pool.h"
#include "state/device_collection.h"

// The facade: queues one task per request with the job manager it owns, forwards queue commands
// and short device operations to it, and re-announces its added and removed tasks to the views.
// The copy planning calls (copy, copyFromMachine, sendSpecialFile, sendSpecialFilesInFolder) only
// post their work to the facade's planning pool and return: a folder scan, a package extraction or
// a device listing there may take seconds, and the window must not wait for it. The pool runs the
// steps one at a time in the order posted, so tasks are queued in the order the calls came.
// Clear all also ends the planning of every earlier request: its steps not yet run are dropped, the
// running one is asked to exit, and none of them queues anything after the press. Closing the
// device view and a disconnect end the planning the same way (endPlanning), leaving the queue as it
// is: one device is in view at a time, so all planning is that device's or the view's.
// Destruction waits until its own planning pool is empty, then destroys the manager, which drains
// its own pool: nothing still running can call into freed memory.
class FerrinAPI : public FerrinApiIfc, public FerrinManagerIfc::Listener
{
public:
    FerrinAPI (std::unique_ptr<FerrinManagerIfc> manager, DeviceCollectionIfc& registry);
    ~FerrinAPI() override;

    void addListener (FerrinApiIfc::Listener* listener) override { listeners.add (listener); }
    void removeListener (FerrinApiIfc::Listener* listener) override { listeners.remove (listener); }
    void copy (const Locurl& source, const Target& target) override;
    void copyFromMachine (Locurl source, Locurl destination) override;
    void sendSpecialFile (Locurl file, const Target& target) override;
    void sendSpecialFilesInFolder (Locurl folder, const Target& target) override;
    void listFailed (int kind, Locurl source, Locurl destination, juce::String why) override;
    void deleteFileNow (int deviceIndex, juce::String location, std::function<void()> onFailure) override;
    void remove (Locurl item) override;
    void createFolder (Locurl folder, std::function<void()> onSuccess, std::function<void()> onFailure) override;
    void moveWithinMachine (Locurl item) override;
    void rename (Locurl from, Locurl to, std::function<void()> onFailure) override;
    void upgradeOs (Locurl osFile, const int& deviceIndex) override;
    void clearFinished() override { manager->clearFinished(); }
    void clearAll() override;
    void endPlanning() override;
    void removeTask (int index) override { manager->removeTask (index); }
    void download (int deviceIndex, std::string devicePath, std::string computerPath) override;
    void upload (int deviceIndex, std::string devicePath, std::string computerPath, bool multipleSelection) override;
    void moveOnComputer (Locurl source, Locurl destination) override;
    void copyData (Locurl source, Locurl destination) override;
    void clearData (Locurl slot) override;
    void moveData (Locurl source, Locurl destination) override;
    void swapData (Locurl first, Locurl second) override;
    void sendBackupToEmpty (Locurl file, int deviceIndex) override;
    void splitAudioChannels (Locurl file) override;
    void sumAudioChannels (Locurl file) override;
    void renameData (Locurl slot, std::function<void()> onFailure) override;

    void taskAdded (std::shared_ptr<FerrinTask> task) override;
    void taskRemoved (std::shared_ptr<FerrinTask> task) override;

    FerrinManagerIfc& getManager() { return *manager; }

    // Planning steps waiting or running on the facade's pool (for tests and benchmarks).
    int getPlanningStepCount() const { return pool.getNumJobs(); }

    // The ";"-separated patterns of every file sendSpecialFilesInFolder sends.
    juce::String getSpecialFilesWildcard();

    // Folder trees deeper than this are not planned below it: a device that lists a folder inside
    // itself would otherwise be listed without end.
    static constexpr int maxPlanningDepth = 32;

private:
    using DeviceRef = std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc>;
    using FsEntries = norvane::midi_rpc::RpcDeviceIfc::FsEntries;

    void queue (int kind, Locurl source, Locurl destination, bool multipleSelection = false);
    // Lists a task that failed before any job, saying why: a request that cannot be carried out is
    // shown in the queue rather than dropped. Logged too.
    void queueFailed (int kind, Locurl source, Locurl destination, const juce::String& why);
    // Runs `step` on the planning pool; steps end soon after the pool asks them to exit. A step
    // belongs to the request that posted it, also when another step posts it: a Clear all after the
    // request drops it.
    void post (std::function<void()> step);
    // Drops every planning step posted before now and asks the running one to exit; from here on
    // they queue nothing.
    void endEarlierPlanning();
    // Queues through the manager unless the calling planning step belongs to a request that a Clear
    // all has ended since; checked and queued under one lock, so none slips in after the press.
    void queueUnlessCleared (const std::function<void()>& queueIt);

    // Copy planning (copy_planning.cpp), all of it on the planning pool's thread.
    void planCopy (const Locurl& source, const Target& target);
    void copyFromComputer (const Locurl& source, const Target& target);
    void copyFile (const Locurl& source, const Target& target, int depth = 0);
    void copyDeviceFolder (DeviceRef device, const Target& target, const Locurl& source, int depth);
    void queueListedEntries (const FsEntries& entries, const juce::String& listedPath, const Locurl& source, const Target& target, int depth);
    void planCopyFromMachine (const Locurl& source, const Locurl& destination, int depth);
    void planSpecialFile (const Locurl& file, const Target& target);
    void planSpecialFilesInFolder (const Locurl& folder, const Target& target);
    void sendZipPackage (const Locurl& file, const Target& target);
    // One listing of a device folder for the planning. Nothing when the step must end or the device
    // has gone (both end the planning quietly), or when the listing failed: a failed task for the
    // folder, going to `destination`, then says why in the queue. A marker folder an earlier check
    // left is removed and left out; `markerListed` then says that the answer is the folder's own.
    std::optional<FsEntries> listForPlanning (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, bool rawFileSystem,
                                              const Locurl& folder, const Locurl& destination, bool& markerListed);
    // After a listing with no entries: what the folder holds once the device has shown it (a refused
    // listing also answers with no entries), as listForPlanning reports it. With `unconfirmed`, a
    // folder that could not be shown either way is no failure yet: why goes there.
    std::optional<FsEntries> showEmptyForPlanning (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, bool rawFileSystem,
                                                   const Locurl& folder, const Locurl& destination, juce::String* unconfirmed = nullptr);
    void reportListingFailure (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, const Locurl& folder, const Locurl& destination,
                               const juce::String& reason);

    // Free-slot search (free_slot_planning.cpp).
    void sendToEmptyProjectSlot (DeviceRef device, const Locurl& file, int deviceIndex);
    void sendToFreeSoundBank (DeviceRef device, const Locurl& file, int deviceIndex);

    std::unique_ptr<FerrinManagerIfc> manager;
    juce::AudioFormatManager formatManager;
    PatientThreadPool pool { 1 };
    // Clear all presses so far. A planning step carries the count at its request; it queues only
    // while the count is unchanged (the check and the queuing under `clearLock`).
    std::mutex clearLock;
    uint64_t clearCount = 0;
    DeviceCollectionIfc& registry;
    juce::ListenerList<FerrinApiIfc::Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (FerrinAPI)
};
