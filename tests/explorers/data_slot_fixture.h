/*
 * Drives one slot table on its own: makeTable builds it over the fixture's cache, facade,
 * clipboard and selection, and list() plays the cache's part by delivering entries. What the table
 * then asks of the facade lands as lines of text in the log, in the order of the calls, while its
 * error boxes land in messages. Because the message callback captures the fixture, a table must be
 * gone before the fixture is.
 */
#pragma once

// A data-slot table over a listing cache with no device, fed with listings by the test, and a
// facade that records the slot operations it asks for.
#include <memory>
#include <vector>

#include "explorers/fs_data_list.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/look_and_feel_test.h"

class SlotFacade : public ferrin::testing::RecordingFacade
{
public:
    // Location and path in one word: location 2 with path /projects/3 reads "2:/projects/3".
    static juce::String place (const Locurl& l) { return juce::String (l.location) + ":" + l.path; }
    void copyData (Locurl s, Locurl d) override { log.add ("copy " + place (s) + " " + place (d)); }
    void moveData (Locurl s, Locurl d) override { log.add ("move " + place (s) + " " + place (d)); }
    void clearData (Locurl s) override { log.add ("clear " + place (s)); }
    void download (int device, std::string devicePath, std::string computerPath) override
    {
        // Logged before the callback runs, so that onDownload already finds this download in the
        // log.
        log.add ("download " + juce::String (device) + ":" + juce::String (devicePath) + " " + juce::String (computerPath));
        if (onDownload)
            onDownload();
    }
    void upload (int device, std::string devicePath, std::string computerPath, bool several) override
    {
        log.add ("upload " + juce::String (device) + ":" + juce::String (devicePath) + " " + juce::String (computerPath)
                 + (several ? " several" : ""));
    }
    void renameData (Locurl slot, std::function<void()> onFailure) override
    {
        // No outcome is reported here: the failure callback is kept in request order, and a test
        // calls it to play a rename that failed.
        log.add ("rename " + place (slot) + " " + slot.name);
        renameFailures.push_back (std::move (onFailure));
    }
    juce::StringArray log;
    std::vector<std::function<void()>> renameFailures;
    // Called after each download is logged.
    std::function<void()> onDownload;
};

// A slot: number, name, size, occupied, writable (all readable).
inline DataListingEntry slotEntry (int slot, bool occupied, bool writable = true, int size = 0, const juce::String& name = {})
{
    // A given name wins even for an empty slot. Without one, occupied slot 3 is called "Slot 3"
    // and an empty slot has no name.
    return { name.isEmpty() ? (occupied ? "Slot " + juce::String (slot) : juce::String()) : name, slot, size, false, occupied, true, writable };
}

class DataSlotTest : public ferrin::testing::LookAndFeelTest
{
protected:
    DataSlotTest()
    {
        device.setProperty (IDs::productType, 14, nullptr);
        device.setProperty (IDs::dataRename, true, nullptr);
        devices.appendChild (device, nullptr);
    }

    std::unique_ptr<FsDataList> makeTable (const std::string& path, int kind = FsDataList::projectKind, int listId = 1)
    {
        auto table = std::make_unique<FsDataList> (api, devices, path, kind, cache, clipboard, listId, selection);
        table->deviceIndex = 7;
        table->setBounds (0, 0, 500, 300);
        table->showMessage = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };
        return table;
    }

    // Hands the table a listing of its path as the cache would, and waits until it shows it.
    static void list (FsDataList& table, const std::vector<DataListingEntry>& entries, std::string path = {})
    {
        // An empty path stands for the table's own; a test names another one to deliver a listing
        // the table is not showing.
        table.dataListingChanged (juce::String (path.empty() ? table.getPath() : path), entries);
        ferrin::testing::pumpUntil ([&] { return ! table.isUpdatePending(); });
    }

    // Built in this order and destroyed in reverse: the registry and the device tree have to exist
    // before the cache that is constructed from them.
    juce::ValueTree devices { IDs::DEVICES }, device { IDs::DEVICE };
    ferrin::testing::DeviceRegistryStandIn registry;
    ListingCache cache { registry, devices };
    SlotFacade api;
    SlotClipboard clipboard;
    LastSelectedFile selection;
    juce::StringArray messages;
};
