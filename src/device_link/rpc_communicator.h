#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "device_link/midi_rpc_message.h"
#include "device_link/rpc_invocation.h"

namespace norvane::midi_rpc
{
// A transport: moves message bytes between the computer and one device.
class RpcCommunicatorIfc
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Called on the transport's receiving thread with the concrete message.
        virtual void onMessage (MidiRpcMessage& message) = 0;
        // Called on any thread when isConnected() turned false by itself, never for close(),
        // shutdown() or a failed open(); only by a transport whose tellsOfLostLink() is true.
        virtual void onLinkLost() {}
    };

    virtual ~RpcCommunicatorIfc() = default;

    // Frames and sends the invocation's message and counts the send.
    virtual void send (RpcInvocation& invocation) = 0;
    virtual bool isConnected() = 0;
    virtual void open() {}
    virtual void close() {}
    virtual void shutdown() {}
    [[nodiscard]] virtual bool sendRaw (const juce::MidiMessage&) { return false; }
    // Whether the listeners hear of a lost link through onLinkLost, so that nobody need look for it.
    virtual bool tellsOfLostLink() const { return false; }

    // A transport whose receiving thread may already deliver adds under the lock that thread holds
    // while it calls the listeners.
    virtual void addListener (Listener* listener) { listeners.add (listener); }

    juce::ListenerList<Listener> listeners;
};
} // namespace norvane::midi_rpc
