/*
 * Holds one backend for the whole process behind a mutex and hands out shared ownership of it, so
 * a caller's copy survives a later replacement. An empty slot is filled with the JUCE backend on
 * the next get.
 */
#include "device_link/midi_port.h"

#include <mutex>
#include <utility>

#include "device_link/juce_midi_ports.h"

namespace norvane::midi_rpc
{
namespace
{
std::mutex backendLock;

std::shared_ptr<MidiPortBackend>& installedBackend()
{
    static std::shared_ptr<MidiPortBackend> backend;
    return backend;
}
} // namespace

std::shared_ptr<MidiPortBackend> getMidiPortBackend()
{
    const std::lock_guard<std::mutex> guard (backendLock);
    auto& backend = installedBackend();
    if (backend == nullptr)
        backend = std::make_shared<JuceMidiPortBackend>();
    return backend;
}

std::shared_ptr<MidiPortBackend> setMidiPortBackend (std::shared_ptr<MidiPortBackend> backend)
{
    const std::lock_guard<std::mutex> guard (backendLock);
    // Returns null if no backend had been installed or created yet.
    return std::exchange (installedBackend(), std::move (backend));
}
} // namespace norvane::midi_rpc
