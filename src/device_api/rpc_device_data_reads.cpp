// Whole-slot downloads from the data store.

#include "device_api/device_charset.h"
#include "device_api/rpc_device_calls.h"
#include "device_api/transfer_limits.h"

namespace norvane::midi_rpc
{
namespace
{
RpcCallResult refusalOf (uint8_t ok, const std::string& message)
{
    if (ok != 0)
        return { true, {} };
    return { false, message.empty() ? juce::String (device_texts::deviceFailed) : deviceText (message) };
}
} // namespace

RpcCallResult RpcDevice::readDataFile (std::string path, std::vector<uint8_t>& bytes, int expectedSize, bool openFlag, ProgressCallback progress)
{
    // The unit the reader is opened on: only that one may ever receive its close.
    const auto unit = unitIdentity();
    MidiRpcDataReadOpenResponse::Data opened;
    if (auto result = openTransferHandle (timing.cleanupWaitMs, [&] { return dataReadOpen (path, openFlag, opened); }); ! result.ok)
        return result;
    if (opened.ok != 1)
        return { false, deviceText (opened.message) };

    const uint32_t handle = opened.handle;
    const uint32_t size = opened.size;
    const auto progressTotal = static_cast<uint32_t> (std::max (expectedSize, 0));
    bytes.clear();
    bytes.reserve (reserveForAnnouncedSize (size));

    bool abort = false;
    bool lastSeen = false;
    const auto start = std::chrono::steady_clock::now();
    uint32_t index = 0;
    int badPasses = 0;
    RpcCallResult failure { true, {} };

    // An empty slot has nothing to ask for; the loop ends at the part the device marks last, at a
    // failure, or at the abort flag.
    while (size > 0 && ! lastSeen)
    {
        if (badPasses >= maxConsecutiveChunkRetries)
        {
            ferrin::log::error ("Too many retries. {}", fromDeviceCharset (path));
            failure = { false, "Too many retries" };
            break;
        }

        MidiRpcDataReadPartialResponse::Data part;
        if (auto result = dataReadReadPartial (handle, index, part); ! result.ok)
        {
            failure = result;
            break;
        }
        if (auto refused = refusalOf (part.ok, part.message); ! refused.ok)
        {
            failure = refused;
            break;
        }
        if (part.handle != handle)
        {
            failure = { false, "Error while reading file (unexpected response state)" };
            break;
        }
        if (crc32Of (part.data) != part.crc)
        {
            ++badPasses;
            continue;
        }
        // More than announced cannot end well; stop before the device's parts can pile up.
        if (part.data.size() > size - bytes.size())
        {
            failure = { false, "File size not the same" };
            break;
        }

        badPasses = part.data.empty() && ! part.last ? badPasses + 1 : 0;
        bytes.insert (bytes.end(), part.data.begin(), part.data.end());
        lastSeen = part.last;
        ++index;

        if (progress)
        {
            const auto done = static_cast<uint32_t> (bytes.size());
            progress (computeProgressInfo (progressTotal > done ? progressTotal - done : 0, progressTotal, start), abort);
        }
        if (abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            failure = { false, "Aborted" };
            break;
        }
    }

    // Closed whatever ended the read, a cancel and a shutdown too; by the device object connected
    // next when this one no longer answers. Cut short, the close is clean-up and has the clean-up's
    // time; after the whole slot it waits like any call.
    const bool whole = failure.ok && (size == 0 || lastSeen) && bytes.size() == size;
    const CleanupCalls cleanup (timing.cleanupWaitMs, whole ? CleanupCalls::Bound::fromExitRequest : CleanupCalls::Bound::fromNow);
    MidiRpcDataReadCloseResponse::Data closed;
    const auto closeResult = dataReadClose (handle, closed);
    const bool closeAnswered = deviceAnswered (closeResult);
    if (! closeAnswered)
        closeOnNextConnection (unit, [handle] (RpcDevice& next) {
            MidiRpcDataReadCloseResponse::Data closedLater;
            return next.deviceAnswered (next.dataReadClose (handle, closedLater));
        });
    if (! failure.ok)
        return failure;
    // Every part arrived and was checked: a close that goes unanswered takes nothing away from it.
    if (whole && ! closeAnswered)
        return { true, {} };
    if (! closeResult.ok)
        return closeResult;
    if (auto refused = refusalOf (closed.ok, closed.message); ! refused.ok)
        return refused;
    if ((size == 0 || lastSeen) && bytes.size() == size)
        return { true, {} };
    return { false, "File size not the same" };
}
} // namespace norvane::midi_rpc
