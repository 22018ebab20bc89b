// Streaming an operating-system image to the device.

#include "device_api/rpc_device_calls.h"
#include "device_api/transfer_limits.h"

namespace norvane::midi_rpc
{
namespace
{
// Both codes are compared with the status of a write answer. This one keeps the transfer alive and
// sends the same chunk again, while chunkFailed ends it at once.
constexpr uint8_t chunkChecksumMismatch = 2;
constexpr uint8_t chunkFailed = 3;
constexpr signed char finishUpgrade = 1;
constexpr signed char abandonUpgrade = 0;
} // namespace

// The device steers the transfer: each answer says how many bytes it holds, and the next chunk
// starts there. An empty image skips the loop and goes from start straight to the finishing call.
RpcCallResult RpcDevice::upgradeOs (const std::vector<uint8_t>& image, ProgressCallback progress, bool needsConfirm)
{
    const auto size = static_cast<uint32_t> (image.size());
    MidiRpcOsUpgradeStartResponse::Data started;
    if (auto result = openTransferHandle (timing.cleanupWaitMs, [&] { return osUpgradeStart (size, needsConfirm, started); }); ! result.ok)
        return result;
    // The call result covers the exchange itself, the status the device's own answer, so both need
    // checking. No end call is sent on either failure, as no upgrade has been accepted yet.
    if (started.status != 0)
        return { false, "File open failed on device" };

    // Once the device accepted the start, every way out but its own failure tells it to stop, also
    // after a cancel or at shutdown.
    const auto abandon = [this] (RpcCallResult failure) -> RpcCallResult {
        const CleanupCalls cleanup (timing.cleanupWaitMs);
        MidiRpcOsUpgradeEndResponse::Data ended;
        // A failed end call is reported only after a cancel, so that it does not hide the error
        // that stopped the transfer.
        if (auto result = osUpgradeEnd (abandonUpgrade, ended); ! result.ok)
            return failure.ok ? result : failure;
        if (ended.status != 0)
            return { false, deviceText (ended.message) };
        return failure.ok ? RpcCallResult { false, "OS Upgrade aborted" } : failure;
    };

    bool abort = false;
    const auto startTime = std::chrono::steady_clock::now();
    uint32_t offset = 0;
    uint32_t remaining = size;
    int fruitlessAnswers = 0;
    // Progress is a new furthest point: a device whose count wanders back and forth gets nowhere.
    uint32_t furthest = 0;

    while (remaining != 0)
    {
        // Checked before sending, so the limit counts answers without progress in a row, whether
        // checksum mismatches or counts that did not pass furthest.
        if (fruitlessAnswers >= maxConsecutiveChunkRetries)
        {
            ferrin::log::error ("Too many retries. OS image chunk at offset {}", offset);
            return abandon ({ false, "Too many retries" });
        }

        const auto chunk = std::min (remaining, osUpgradeChunkSize);
        MidiRpcOsUpgradeWriteResponse::Data reply;
        if (auto result = osUpgradeWrite (static_cast<int> (offset), image.data() + offset, chunk, reply); ! result.ok)
            return abandon (result);

        if (reply.status == chunkFailed)
        {
            ferrin::log::error ("Error message: {}", deviceText (reply.message));
            return { false, deviceText (reply.message) };
        }
        if (reply.status == chunkChecksumMismatch)
        {
            // Offset and remaining stay as they are, which makes the next round resend this chunk.
            ferrin::log::error ("Error message: Invalid checksum");
            ++fruitlessAnswers;
        }
        else
        {
            // Past the image there is nothing valid left to send.
            if (reply.received > size)
            {
                ferrin::log::error ("Device reported {} bytes received of a {} byte OS image", reply.received, size);
                return abandon ({ false, "Device reported more bytes received than the image holds" });
            }
            fruitlessAnswers = reply.received > furthest ? 0 : fruitlessAnswers + 1;
            furthest = std::max (furthest, reply.received);
            // With a size of 1000 and 600 received, the next chunk starts at 600 and 400 bytes
            // remain. A lower count moves the transfer back.
            offset = reply.received;
            remaining = size - offset;
        }

        if (progress)
            progress (computeProgressInfo (remaining, size, startTime), abort);
        // Looked at after the last chunk too, so a cancel at that point still abandons the
        // upgrade. The ok value passed on marks a cancel, which the caller gets back as a failure.
        if (abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            return abandon ({ true, {} });
        }
    }

    if (! needsConfirm)
    {
        MidiRpcOsUpgradeEndResponse::Data ended;
        if (auto result = osUpgradeEnd (finishUpgrade, ended); ! result.ok)
            return result;
        if (ended.status != 0)
            return { false, deviceText (ended.message) };
    }
    return { true, {} };
}
} // namespace norvane::midi_rpc
