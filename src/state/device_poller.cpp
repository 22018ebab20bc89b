#include "state/device_poller.h"

#include <algorithm>

#include "base/log.h"
#include "base/stoppable_thread.h"
#include "device_link/midi_port.h"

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
    const std::lock_guard<std::mutex> guard (listenersMutex);
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void DevicePoller::removeListener (Listener* listener)
{
    std::unique_lock<std::mutex> guard (listenersMutex);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    if (getCurrentThreadId() != getThreadId())
        callEnded.wait (guard, [&] { return listenerBeingCalled != listener; });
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
    std::unique_lock<std::mutex> guard (listenersMutex);
    const auto toCall = listeners;
    for (auto* listener : toCall)
    {
        // Removed by an earlier listener's call, or from another thread meanwhile.
        if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            continue;
        listenerBeingCalled = listener;
        guard.unlock();
        try
        {
            listener->midiDevicesChanged (*this);
        }
        catch (const std::exception& e)
        {
            // Leaving run() would end the polling, and removeListener would wait for this call.
            ferrin::log::error ("MIDI port listener failed: {}", e.what());
        }
        guard.lock();
        listenerBeingCalled = nullptr;
        callEnded.notify_all();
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
