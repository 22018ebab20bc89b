/*
 * Builds a device from the inside out: the transport moves into a worker and the worker into the
 * device, so each layer owns the one below it and the caller holds only the outermost. Both kinds
 * of device get the same timings and share one record of unclosed transfers.
 */
#include "state/rpc_device_factory.h"

#include "device_link/am_async_communicator.h"
#include "device_link/midi_communicator.h"

using namespace norvane::midi_rpc;

RpcDeviceFactory::RpcDeviceFactory (RpcWorkerTiming worker, RpcDeviceTiming device) : workerTiming (worker), deviceTiming (device)
{
}

std::shared_ptr<RpcDeviceIfc> RpcDeviceFactory::createMidiDevice (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output)
{
    // Tested before the transport is made, so an incomplete pair of ports never gets as far as
    // being opened.
    if (input.identifier.isEmpty() || output.identifier.isEmpty())
        return {};
    auto transport = std::make_unique<MidiCommunicator> (input, output);
    auto worker = std::make_unique<RpcWorker> (std::move (transport), "Midi Worker Thread", workerTiming);
    return std::make_shared<RpcDevice> (std::move (worker), deviceTiming, unclosedTransfers);
}

std::shared_ptr<RpcDeviceIfc> RpcDeviceFactory::createEngineDevice (const juce::String& host, int port)
{
    auto transport = std::make_unique<AmAsyncCommunicator> (host, port);
    auto worker = std::make_unique<RpcWorker> (std::move (transport), "AM Worker Thread", workerTiming);
    return std::make_shared<RpcDevice> (std::move (worker), deviceTiming, unclosedTransfers);
}
