#pragma once

#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

#include "device_api/rpc_device.h"
#include "device_link/rpc_worker.h"

// Builds device objects from their three layers: transport, request worker, device.
class RpcDeviceFactoryIfc
{
public:
    virtual ~RpcDeviceFactoryIfc() = default;
    // Empty when either port identifier is empty; opening errors of the transport go to the caller.
    virtual std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> createMidiDevice (const juce::MidiDeviceInfo& input,
                                                                               const juce::MidiDeviceInfo& output) = 0;
    virtual std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> createEngineDevice (const juce::String& host, int port) = 0;
};

class RpcDeviceFactory : public RpcDeviceFactoryIfc
{
public:
    // The product's timings by default; tests inject shorter ones.
    explicit RpcDeviceFactory (norvane::midi_rpc::RpcWorkerTiming workerTiming = {}, norvane::midi_rpc::RpcDeviceTiming deviceTiming = {});

    std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> createMidiDevice (const juce::MidiDeviceInfo& input,
                                                                       const juce::MidiDeviceInfo& output) override;
    std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> createEngineDevice (const juce::String& host, int port) override;

private:
    const norvane::midi_rpc::RpcWorkerTiming workerTiming;
    const norvane::midi_rpc::RpcDeviceTiming deviceTiming;
    // Outlives the device objects it makes: what a lost unit left open is closed by the next device
    // object that reaches the same unit, whatever ports it comes through.
    const std::shared_ptr<norvane::midi_rpc::UnclosedTransfers> unclosedTransfers = std::make_shared<norvane::midi_rpc::UnclosedTransfers>();
};
