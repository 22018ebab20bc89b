#pragma once

#include <functional>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// Queues a device's remote calls and sends them one at a time.
class CommunicationWorkerIfc
{
public:
    virtual ~CommunicationWorkerIfc() = default;
    [[nodiscard]] virtual bool invoke (std::shared_ptr<MidiRpcMessage> request, std::function<void (MidiRpcMessage&)> callback) = 0;
    virtual void stop() = 0;
    virtual void start() = 0;
    [[nodiscard]] virtual bool sendRaw (const juce::MidiMessage& message) = 0;
    virtual bool isRunning() = 0;
    // The link went down (the thread ended with its transport), or the device let a call go
    // unanswered through all its sends and has answered nothing since. start() clears it.
    virtual bool isDeviceLost() = 0;
};
} // namespace norvane::midi_rpc
