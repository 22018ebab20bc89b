#include "state/device_poller.h"

#include <algorithm>

#include "device_link/midi_port.h"
#include "state/stoppable_thread.h"

DevicePoller::DevicePoller (int interval) : juce::Thread ("Device Poller"), intervalMs (interval)
{
    // The first enumeration of a MIDI system can be slow; pay for it here rather than in the first pass.
    auto backend = norvane::midi_rpc::getMidiPortBackend();
    backend->getAvailableInputs();
    backend->getAvailableOutputs();
}

DevicePoller::~DevicePoller()
{
    // The pass's wait is signalled, so the thread leaves at once; it is never killed.
    stopThreadWithoutKill (*this, 500);
}

void DevicePoller::addListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard (listenersMutex);
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void DevicePoller::removeListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard (listenersMutex);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

bool DevicePoller::replaceIfChanged (const juce::Array<juce::MidiDeviceInfo>& current, std::vector<juce::MidiDeviceInfo>& kept, std::mutex& mutex)
{
    const bool same = static_cast<size_t> (current.size()) == kept.size()
                      && std::equal (kept.begin(), kept.end(), current.begin(), [] (const auto& a, const auto& b) {
                             return a.identifier == b.identifier && a.name == b.name;
                         });
    if (same)
        return false;
    const std::lock_guard<std::mutex> guard (mutex);
    kept.assign (current.begin(), current.end());
    return true;
}

void DevicePoller::notifyListeners()
{
    const std::lock_guard<std::recursive_mutex> guard (listenersMutex);
    // Index-based: a listener removing itself (or another) during its call shortens the list.
    for (size_t i = 0; i < listeners.size(); ++i)
    {
        auto* listener = listeners[i];
        listener->midiDevicesChanged (*this);
        if (i < listeners.size() && listeners[i] != listener)
            --i; // the current entry was removed: the next one moved into its place
    }
}

void DevicePoller::run()
{
    while (! threadShouldExit())
    {
        auto backend = norvane::midi_rpc::getMidiPortBackend();
        bool changed = replaceIfChanged (backend->getAvailableInputs(), midiInputs, midiInputsMutex);
        changed = replaceIfChanged (backend->getAvailableOutputs(), midiOutputs, midiOutputsMutex) || changed;
        if (changed)
            notifyListeners();
        wait (intervalMs);
    }
}
