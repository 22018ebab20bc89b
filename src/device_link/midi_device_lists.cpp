/*
 * Lists the MIDI inputs and outputs of the port backend, always querying it on the message thread.
 * Both specialisations pass their query to one helper, which runs it directly when already on that
 * thread and otherwise posts it and waits. A failed or abandoned query gives an empty list, which
 * callers cannot tell from having no devices.
 */
#include "device_link/midi_device_lists.h"

#include <chrono>

#include "base/log.h"
#include "device_link/message_thread_call.h"
#include "device_link/midi_port.h"

namespace norvane::juce_tools
{
namespace
{
using DeviceList = juce::Array<juce::MidiDeviceInfo>;

bool applicationIsQuitting()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->hasStopMessageBeenSent();
}

DeviceList listOnMessageThread (DeviceList (*list) (midi_rpc::MidiPortBackend&))
{
    auto listNow = [list] { return list (*midi_rpc::getMidiPortBackend()); };
    if (juce::MessageManager::existsAndIsCurrentThread())
        return listNow();

    try
    {
        auto future = callOnMessageThreadAwaitable (listNow);
        // Waiting in steps of 100 ms lets a thread that is told to exit, or a quitting
        // application, give up instead of waiting for a call that may never run.
        while (future.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
            if (juce::Thread::currentThreadShouldExit() || applicationIsQuitting())
                return {};
        return future.get();
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Exception while getting MIDI device list from non-message thread. What: {}", e.what());
        return {};
    }
}
} // namespace

template <>
DeviceList getAvailableMidiDevices<juce::MidiInput>()
{
    return listOnMessageThread ([] (midi_rpc::MidiPortBackend& backend) { return backend.getAvailableInputs(); });
}

template <>
DeviceList getAvailableMidiDevices<juce::MidiOutput>()
{
    return listOnMessageThread ([] (midi_rpc::MidiPortBackend& backend) { return backend.getAvailableOutputs(); });
}
} // namespace norvane::juce_tools
