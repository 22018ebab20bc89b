/*
 * Asks a device who it is and what it can do, and keeps the answers for later use. The blocking
 * calls start their future-returning partner and handle the answer in a lambda, so a call that
 * gets no answer leaves the stored values as they were. Records are written under recordLock and
 * the set of supported commands under maskLock. The chunk size read here is the limit the upload
 * loops apply to each chunk they send.
 */
#include "device_api/file_chunk_size.h"
#include "device_api/query_keys.h"
#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// These tag an answer's valueType and so decide which field may be read: boolValue for 1,
// uintValue for 3.
constexpr uint8_t queryBoolean = 1;
constexpr uint8_t queryUnsigned = 3;
} // namespace

std::future<MidiRpcPingResponse::DeviceInfo> RpcDevice::pingDeviceAsync()
{
    return callAsyncNoCallback<MidiRpcPingRequest, MidiRpcPingResponse>();
}

std::future<MidiRpcSoftwareVersionResponse::Data> RpcDevice::softwareVersionAsync()
{
    return callAsyncNoCallback<MidiRpcSoftwareVersionRequest, MidiRpcSoftwareVersionResponse>();
}

std::future<MidiRpcQueryResponse::Data> RpcDevice::queryAsync (std::string key)
{
    return callAsyncNoCallback<MidiRpcQueryRequest, MidiRpcQueryResponse> (std::move (key));
}

std::future<MidiRpcQueryResponse::Data> RpcDevice::queryStereoSupportAsync()
{
    return queryAsync (IDs::sample_file_interleaved_stereo_support);
}

std::future<MidiRpcDeviceUIDResponse::Data> RpcDevice::deviceMachineUIDAsync()
{
    return callAsyncNoCallback<MidiRpcDeviceUIDRequest, MidiRpcDeviceUIDResponse>();
}

RpcCallResult RpcDevice::pingDevice (MidiRpcPingResponse::DeviceInfo& out)
{
    return awaitCall (
        [this] { return pingDeviceAsync(); },
        [this, &out] (MidiRpcPingResponse::DeviceInfo answer) -> RpcCallResult {
            out = answer;
            {
                // The extra scope releases recordLock before the mask is rebuilt; without it the
                // guard would live to the end of the lambda.
                const std::lock_guard<std::recursive_mutex> guard (recordLock);
                deviceInfo = answer;
            }
            // Never inside the record lock: the two are not held together.
            const std::lock_guard<std::recursive_mutex> guard (maskLock);
            supportedCommands.rebuild (answer.supportedCommands);
            return { true, {} };
        },
        [] (const std::exception& e) { ferrin::log::error ("Ping device exception: {}", e.what()); });
}

RpcCallResult RpcDevice::softwareVersion (MidiRpcSoftwareVersionResponse::Data& out)
{
    return awaitCall (
        [this] { return softwareVersionAsync(); },
        [this, &out] (MidiRpcSoftwareVersionResponse::Data answer) -> RpcCallResult {
            out = answer;
            const std::lock_guard<std::recursive_mutex> guard (recordLock);
            softwareVersionRecord = answer;
            return { true, {} };
        },
        [] (const std::exception& e) {
            // The pointer form of dynamic_cast yields null for another type instead of throwing,
            // so the same handler can also log a std::future_error, which is a logic_error.
            if (dynamic_cast<const std::runtime_error*> (&e) != nullptr)
                ferrin::log::error ("Software version exception: {}", e.what());
            else
                ferrin::log::error ("General software version exception: {}", e.what());
        });
}

namespace
{
void logQueryException (const std::exception& e)
{
    if (dynamic_cast<const std::runtime_error*> (&e) != nullptr)
        ferrin::log::error ("Device query exception: {}", e.what());
    else
        ferrin::log::error ("General device query exception: {}", e.what());
}
} // namespace

// Stores the answer whatever its value type; isStereoSupported checks the type when it reads the
// record.
RpcCallResult RpcDevice::queryStereoSupport (MidiRpcQueryResponse::Data& out)
{
    return awaitCall (
        [this] { return queryStereoSupportAsync(); },
        [this, &out] (MidiRpcQueryResponse::Data answer) -> RpcCallResult {
            out = answer;
            const std::lock_guard<std::recursive_mutex> guard (recordLock);
            stereoSupport = answer;
            return { true, {} };
        },
        logQueryException);
}

// Replaces the chunk limit only after the answer has passed both the type and the range test; on
// failure the former limit stays in force.
RpcCallResult RpcDevice::queryFileChunkSizeMax()
{
    return awaitCall (
        [this] { return queryAsync (IDs::midi_rpc_file_chunk_size_max); },
        [this] (MidiRpcQueryResponse::Data answer) -> RpcCallResult {
            if (answer.valueType != queryUnsigned)
                return { false, "The device did not respond with the correct type" };
            // The upload loops advance by the smaller of this limit and the bytes left, so with a
            // limit of 0 they would make no progress.
            if (! isUsableFileChunkSize (answer.uintValue))
            {
                ferrin::log::warn ("Ignoring file chunk size {} reported by the device", answer.uintValue);
                return { false, "The device reported an unusable file chunk size" };
            }
            // The swap is atomic and drops the old value. writeDataFile loads the limit for each
            // chunk, so a change applies from its next chunk on.
            fileChunkSizeMax.exchange (static_cast<int64_t> (answer.uintValue));
            return { true, {} };
        },
        logQueryException);
}

bool RpcDevice::isQuerySupported()
{
    return isCommandSupported (0x09);
}

// Judges the stored record, so queryStereoSupport has to have succeeded first. An answer of
// another type counts as no, whatever its boolValue holds.
bool RpcDevice::isStereoSupported()
{
    const auto stereo = getStereoSupportInfo();
    return stereo.valueType == queryBoolean && stereo.boolValue;
}

// Nothing is cached here, and uid keeps the caller's value when the call fails.
RpcCallResult RpcDevice::deviceMachineUID (uint32_t& uid)
{
    MidiRpcDeviceUIDResponse::Data answer;
    const auto result = callBlocking ([this] { return deviceMachineUIDAsync(); }, answer, BlockingKind::passThrough);
    if (result.ok)
        uid = answer.uid;
    return result;
}

bool RpcDevice::isDeviceMachineUIDSupported()
{
    return isCommandSupported (0x03);
}
} // namespace norvane::midi_rpc
