// Sending a project or sound file to the first free slot of the device's data store.

#include "device_api/device_charset.h"
#include "jobs/ferrin_api.h"
#include "jobs/file_kinds.h"
#include "jobs/planning_waits.h"
#include "services/log.h"
#include "state/path_strings.h"

namespace
{
constexpr uint16_t writableFlag = 0x0004;

// The listing of one data-store folder; nothing when the call failed or the step must exit.
std::optional<norvane::MidiRpcDataListResponse::Data> listDataFolder (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folder)
{
    try
    {
        return awaitPlanningAnswer (device.dataListAsync (toDeviceCharset (folder)));
    }
    catch (const std::exception&)
    {
        return std::nullopt; // the request could not go out
    }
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
        ferrin::log::error ("Backup file not supported: {}", file.toString());
}

void FerrinAPI::sendToEmptyProjectSlot (DeviceRef device, const Locurl& file, int deviceIndex)
{
    const auto locked = device.lock();
    if (locked == nullptr || ! locked->isDataListSupported())
        return;

    const auto listing = listDataFolder (*locked, "/projects");
    if (planningShouldStop())
        return;
    const auto slot = listing.has_value() && listing->ok != 0 ? firstFreeSlot (*listing) : std::nullopt;
    if (slot.has_value())
        queue (FerrinTaskType::backup, file, Locurl (deviceIndex, "/projects/" + juce::String (*slot), "", false, 0));
    else
        ferrin::log::error ("No empty project slots, cannot send: {}", file.toString());
}

void FerrinAPI::sendToFreeSoundBank (DeviceRef device, const Locurl& file, int deviceIndex)
{
    const auto locked = device.lock();
    if (locked == nullptr || ! locked->isDataListSupported())
        return;

    // A call that fails leaves no banks to search; a device that answers with a failure ends it.
    auto banks = listDataFolder (*locked, "/soundbanks");
    if (planningShouldStop() || (banks.has_value() && banks->ok == 0))
        return;

    for (const auto& bank : banks.has_value() ? banks->entries : std::vector<norvane::MidiRpcDataListResponse::Entry> {})
    {
        if (planningShouldStop())
            return;
        const auto folder = "/soundbanks/" + fromDeviceCharset (bank.name);
        const auto slots = listDataFolder (*locked, folder);
        if (planningShouldStop())
            return;
        if (! slots.has_value())
            continue;
        if (slots->ok == 0)
            return;
        if (const auto slot = firstFreeSlot (*slots))
        {
            queue (FerrinTaskType::backup, file, Locurl (deviceIndex, folder + "/" + juce::String (*slot), "", false, 0));
            return;
        }
    }
    if (! planningShouldStop())
        ferrin::log::error ("All banks are full, cannot send: {}", file.toString());
}
