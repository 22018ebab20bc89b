// Sending a project or sound file to the first free slot of the device's data store.

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/device_charset.h"
#include "jobs/ferrin_api.h"
#include "jobs/file_kinds.h"
#include "jobs/planning_waits.h"
#include "state/path_strings.h"

namespace
{
constexpr uint16_t writableFlag = 0x0004;

// The listing of one data-store folder; nothing when the call failed (`error` then says why) or the
// step must exit.
std::optional<norvane::MidiRpcDataListResponse::Data> listDataFolder (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folder,
                                                                      std::string& error)
{
    try
    {
        return awaitPlanningAnswer (device.dataListAsync (toDeviceCharset (folder)), &error);
    }
    catch (const std::exception& e)
    {
        error = e.what(); // the request could not go out
        return std::nullopt;
    }
}

juce::String notListed (const juce::String& folder, const std::string& error)
{
    return "Could not list " + folder + " on the device: " + juce::String::fromUTF8 (error.data(), static_cast<int> (error.size()));
}

juce::String refusedListing (const juce::String& folder)
{
    return "The device refused to list " + folder;
}

// Where a failed search's task points: the device's data folder it searched.
Locurl dataFolder (int deviceIndex, const juce::String& folder)
{
    return { deviceIndex, folder, {}, true, 0 };
}

// A numbered slot that can be written and holds nothing. A number or size that the device gives
// as negative names no slot that could take a file.
bool isFreeSlot (const norvane::MidiRpcDataListResponse::Entry& entry)
{
    return entry.kind == 2 && (entry.flags & writableFlag) != 0 && ! entry.inUse && entry.slot >= 0 && entry.size >= 0;
}

std::optional<int> firstFreeSlot (const norvane::MidiRpcDataListResponse::Data& listing)
{
    for (const auto& entry : listing.entries)
        if (isFreeSlot (entry))
            return entry.slot;
    return std::nullopt;
}
} // namespace

void FerrinAPI::sendBackupToEmpty (Locurl file, int deviceIndex)
{
    const auto extension = getLowerCaseExtension (file.getFullPath()).substring (1);
    const auto kind = fileKindFromExtension (extension.toStdString());
    auto device = registry.getDevice (deviceIndex);
    if (kind.fileType == FileType::project)
        post ([this, device, file, deviceIndex] { sendToEmptyProjectSlot (device, file, deviceIndex); });
    else if (kind.fileType == FileType::sound)
        post ([this, device, file, deviceIndex] { sendToFreeSoundBank (device, file, deviceIndex); });
    else
    {
        ferrin::log::error ("Backup file not supported: {}", file.toString());
        queueFailed (FerrinTaskType::backup, file, dataFolder (deviceIndex, "/"),
                     "Not a file the device takes: only audio, SysEx, preset, package, project and sound files are sent");
    }
}

void FerrinAPI::sendToEmptyProjectSlot (DeviceRef device, const Locurl& file, int deviceIndex)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // A device unplugged meanwhile ends the search quietly: its disappearance is what the user sees.
    const auto locked = device.lock();
    if (locked == nullptr)
        return;
    const auto projects = dataFolder (deviceIndex, "/projects");
    if (! locked->isDataListSupported())
    {
        queueFailed (FerrinTaskType::backup, file, projects, "Listing operation not supported by device.");
        return;
    }

    std::string error;
    const auto listing = listDataFolder (*locked, "/projects", error);
    if (planningShouldStop())
        return;
    const auto slot = listing.has_value() && listing->ok != 0 ? firstFreeSlot (*listing) : std::nullopt;
    if (slot.has_value())
    {
        queue (FerrinTaskType::backup, file, Locurl (deviceIndex, "/projects/" + juce::String (*slot), "", false, 0));
        return;
    }
    ferrin::log::error ("No empty project slots, cannot send: {}", file.toString());
    queueFailed (FerrinTaskType::backup, file, projects,
                 ! listing.has_value()  ? notListed ("/projects", error)
                     : listing->ok == 0 ? refusedListing ("/projects")
                                        : juce::String ("No empty project slots"));
}

void FerrinAPI::sendToFreeSoundBank (DeviceRef device, const Locurl& file, int deviceIndex)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    const auto locked = device.lock();
    if (locked == nullptr)
        return;
    const auto soundBanks = dataFolder (deviceIndex, "/soundbanks");
    if (! locked->isDataListSupported())
    {
        queueFailed (FerrinTaskType::backup, file, soundBanks, "Listing operation not supported by device.");
        return;
    }

    // A call that fails leaves no banks to search; a device that answers with a failure ends it.
    std::string error;
    auto banks = listDataFolder (*locked, "/soundbanks", error);
    if (planningShouldStop())
        return;
    if (banks.has_value() && banks->ok == 0)
    {
        queueFailed (FerrinTaskType::backup, file, soundBanks, refusedListing ("/soundbanks"));
        return;
    }

    // A bank that could not be listed is passed over; said only when no bank had room.
    juce::String unlisted;
    for (const auto& bank : banks.has_value() ? banks->entries : std::vector<norvane::MidiRpcDataListResponse::Entry> {})
    {
        if (planningShouldStop())
            return;
        const auto folder = "/soundbanks/" + fromDeviceCharset (bank.name);
        const auto slots = listDataFolder (*locked, folder, error);
        if (planningShouldStop())
            return;
        if (! slots.has_value())
        {
            unlisted = notListed (folder, error);
            continue;
        }
        if (slots->ok == 0)
        {
            queueFailed (FerrinTaskType::backup, file, dataFolder (deviceIndex, folder), refusedListing (folder));
            return;
        }
        if (const auto slot = firstFreeSlot (*slots))
        {
            queue (FerrinTaskType::backup, file, Locurl (deviceIndex, folder + "/" + juce::String (*slot), "", false, 0));
            return;
        }
    }
    ferrin::log::error ("All banks are full, cannot send: {}", file.toString());
    queueFailed (FerrinTaskType::backup, file, soundBanks,
                 ! banks.has_value() ? notListed ("/soundbanks", error) : unlisted.isNotEmpty() ? "All banks are full or could not be listed: " + unlisted
                                                                                                : juce::String ("All banks are full"));
}
