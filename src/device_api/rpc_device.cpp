/*
 * Runs the lifecycle of a device connection: it starts the worker, shakes hands on a separate
 * thread and gives callers copies of the records taken under a lock. The handshake pings first,
 * then identifies the unit and closes what earlier transfers left open on it, and last asks for
 * version, stereo support, chunk size and storage space. Until the unit step is over,
 * getDeviceInfo() returns an empty record. stop() halts the worker, signals the handshake and
 * clears the records, so that a later start() can meet another unit.
 */
#include "device_api/rpc_device.h"

#include "device_api/file_chunk_size.h"
#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
constexpr uint8_t pingCommandId = 0x01;
} // namespace

RpcDevice::RpcDevice (std::unique_ptr<CommunicationWorkerIfc> w, RpcDeviceTiming t, std::shared_ptr<UnclosedTransfers> unclosed)
    : handshakeThread ("RpcDevice", [this] { runHandshake(); }),
      worker (std::move (w)),
      fileChunkSizeMax (legacyFileChunkSize),
      timing (t),
      unclosedTransfers (std::move (unclosed))
{
    audioFormatManager.registerBasicFormats();
    if (worker != nullptr)
    {
        // Set before the thread starts, because the handshake clears it: set afterwards, it could
        // stay true and keep getDeviceInfo() empty.
        identifyingUnit = true;
        worker->start();
        handshakeThread.startThread();
        (void) worker->isRunning();
    }
}

RpcDevice::~RpcDevice()
{
    stop();
    // stop() gives the handshake a bounded wait; the worker it calls must outlive it, so wait for
    // it to end before any member goes (its steps notice the exit flag within about 100 ms).
    handshakeThread.signalThreadShouldExit();
    handshakeThread.waitForThreadToExit (-1);
}

// Repeats the handshake without setting identifyingUnit, so the unit is not identified again and
// getDeviceInfo() keeps answering from its record meanwhile.
bool RpcDevice::startHandshake()
{
    return handshakeThread.startThread();
}

bool RpcDevice::isHandshakeRunning()
{
    return handshakeThread.isThreadRunning();
}

bool RpcDevice::start()
{
    if (worker == nullptr)
        return false;
    pingUnanswered = false;
    identifyingUnit = true;
    worker->start();
    handshakeThread.startThread();
    return worker->isRunning();
}

void RpcDevice::stop()
{
    handshakeThread.signalThreadShouldExit();
    if (worker != nullptr)
        worker->stop();
    handshakeThread.waitForThreadToExit (timing.handshakeStopWaitMs);

    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    deviceInfo.reset();
    softwareVersionRecord.reset();
    storageSpaceRecord.reset();
    stereoSupport.reset();
    // Whatever answers after a start may be another unit on the same ports.
    answeringUnit.clear();
    // The next unit may take smaller chunks than this one reported.
    fileChunkSizeMax.store (legacyFileChunkSize);
    pingUnanswered = false;
}

bool RpcDevice::isStopped()
{
    return ! handshakeThread.isThreadRunning() && (worker == nullptr || ! worker->isRunning());
}

bool RpcDevice::isDeviceLost()
{
    return pingUnanswered || (worker != nullptr && worker->isDeviceLost());
}

void RpcDevice::onWorkerDeviceDisconnected()
{
    ferrin::log::info ("RpcDevice::onWorkerDeviceDisconnected()");
    // Only asks the handshake to end, without waiting for it; the records stay until stop().
    handshakeThread.signalThreadShouldExit();
}

MidiRpcPingResponse::DeviceInfo RpcDevice::getDeviceInfo()
{
    // Checked first, because deviceInfo can already be filled while the unit is still being
    // identified.
    if (identifyingUnit)
        return {};
    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    return deviceInfo.value_or (MidiRpcPingResponse::DeviceInfo {});
}

MidiRpcSoftwareVersionResponse::Data RpcDevice::getSoftwareVersion()
{
    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    return softwareVersionRecord.value_or (MidiRpcSoftwareVersionResponse::Data {});
}

MidiRpcStorageSpaceResponse::Data RpcDevice::getStorageSpace()
{
    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    return storageSpaceRecord.value_or (MidiRpcStorageSpaceResponse::Data {});
}

MidiRpcQueryResponse::Data RpcDevice::getStereoSupportInfo()
{
    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    return stereoSupport.value_or (MidiRpcQueryResponse::Data {});
}

// The caller passes the unit noted at the open, since stop() clears answeringUnit and another unit
// may answer by now.
void RpcDevice::closeOnNextConnection (const std::string& unit, UnclosedTransfers::Closing closing)
{
    if (unclosedTransfers == nullptr)
        return;
    if (unit.empty())
    {
        ferrin::log::warn ("The device did not tell which unit it is: what its transfer left open stays so until it restarts");
        return;
    }
    unclosedTransfers->keep (unit, std::move (closing));
}

std::string RpcDevice::unitIdentity()
{
    const std::lock_guard<std::recursive_mutex> guard (recordLock);
    return answeringUnit;
}

bool RpcDevice::deviceAnswered (const RpcCallResult& result) const
{
    // Judged by the error text alone: a refusal such as "Device failed with operation" counts as
    // an answer, so no refusal may carry either of these two texts.
    return result.ok || (result.error != lastErrorText && result.error != device_texts::aborted);
}

void RpcDevice::identifyUnit()
{
    // Only what is kept for a unit needs to know which one answers.
    if (unclosedTransfers == nullptr)
        return;
    uint32_t uid = 0;
    // A uid of 0 counts as unknown, and answeringUnit is then left as it was.
    if (! isDeviceMachineUIDSupported() || ! deviceMachineUID (uid).ok || uid == 0)
        return;
    std::string known;
    {
        const std::lock_guard<std::recursive_mutex> guard (recordLock);
        if (! deviceInfo.has_value())
            return;
        // Model 12 with uid 3405 gives "model 12 unit 3405". The text is the key for kept
        // closings, so it must come out the same on each connection.
        known = "model " + std::to_string (deviceInfo->deviceId) + " unit " + std::to_string (uid);
        answeringUnit = known;
    }
    // Called with recordLock released: closeOn() is handed this device, and waiting for answers
    // under the lock would block the record getters.
    unclosedTransfers->closeOn (known, *this);
}

bool RpcDevice::isCommandSupported (uint8_t commandId)
{
    const std::lock_guard<std::recursive_mutex> guard (maskLock);
    // Ping passes whatever the mask holds, as the handshake sends it before anything else.
    return commandId == pingCommandId || supportedCommands.contains (commandId);
}

bool RpcDevice::areCommandsSupported (std::initializer_list<uint8_t> commandIds)
{
    for (const auto id : commandIds)
        if (! isCommandSupported (id))
            return false;
    return true;
}

void RpcDevice::runHandshake()
{
    MidiRpcPingResponse::DeviceInfo info;
    const bool pinged = pingDevice (info).ok;
    if (! pinged)
        ferrin::log::error ("Could not ping device!");
    // A ping cut short by stop() says nothing about the device.
    if (pinged || ! handshakeThread.threadShouldExit())
        pingUnanswered = ! pinged;
    if (identifyingUnit)
    {
        if (pinged)
            identifyUnit();
        // Cleared after a failed ping or identification too; left set, it would keep
        // getDeviceInfo() empty.
        identifyingUnit = false;
    }

    // Tried even after a failed ping: a failed step is logged and does not stop the ones after it.
    MidiRpcSoftwareVersionResponse::Data version;
    if (! softwareVersion (version).ok)
        ferrin::log::error ("Could not aquire Software Version!");

    // When this is skipped, the chunk size keeps its current value, which is the legacy one on a
    // fresh connection.
    if (isFsReadDirSupported() && isQuerySupported())
    {
        MidiRpcQueryResponse::Data stereo;
        if (! queryStereoSupport (stereo).ok)
            ferrin::log::info ("Device did not respond on stereo support query, assuming mono capabilities only.");
        if (! queryFileChunkSizeMax().ok)
            ferrin::log::info ("Device did not respond to file chunk max size query, fallback to legacy size.");
    }

    if (isStorageSpaceSupported())
    {
        MidiRpcStorageSpaceResponse::Data space;
        if (storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }, space).ok)
        {
            // The answer went into a local, so the lock covers only the copy and not the wait for
            // the device.
            const std::lock_guard<std::recursive_mutex> guard (recordLock);
            storageSpaceRecord = space;
        }
        else
        {
            ferrin::log::error ("Could not acquire Storage Space!");
        }
    }
}
} // namespace norvane::midi_rpc
