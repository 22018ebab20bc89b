/*
 * Gives tests one object over a shared SimulatorCore: content, settings, faults and observations
 * mostly go through the core's withState, and each way of connecting is handed that same core.
 * What a test sets up therefore shows on whichever connection a request arrives. The MIDI and
 * socket front ends are created on first use under frontEndLock and then kept, while each direct
 * transport is new and shares the directPresent flag.
 */
#include "testing/device_simulator/device_simulator.h"

#include <algorithm>

#include "testing/device_simulator/direct_front_end.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/device_simulator/socket_front_end.h"

namespace ferrin::testing
{
using Bytes = DeviceSimulator::Bytes;
using CoreState = SimulatorCore::State;

DeviceSimulator::DeviceSimulator (SimulatorConfig config) : core (std::make_shared<SimulatorCore> (std::move (config))) {}

// Defined here, where the front-end types are complete; the header only forward-declares them, and
// its unique pointers need the full types to delete them.
DeviceSimulator::~DeviceSimulator() = default;

std::unique_ptr<norvane::midi_rpc::RpcWorker> DeviceSimulator::connectDirect (norvane::midi_rpc::RpcWorkerTiming timing)
{
    return std::make_unique<norvane::midi_rpc::RpcWorker> (makeDirectTransport(), "Midi Worker Thread", timing);
}

// Returns the timing with a callback that says whether a wait counts towards giving up. It counts
// only with nothing in hand and resends not held: one request in hand gives false, and so does an
// idle core while resends are held. The context is a plain pointer that does not keep the core
// alive, so the core must outlive the use of the timing.
norvane::midi_rpc::RpcWorkerTiming DeviceSimulator::givingUpOnlyOnLostCalls (norvane::midi_rpc::RpcWorkerTiming timing) const
{
    timing.countsWaiting = [] (const void* context) {
        const auto* held = static_cast<const SimulatorCore*> (context);
        return held->inHand.load() == 0 && ! held->resendsHeld.load();
    };
    timing.countsWaitingContext = core.get();
    return timing;
}

void DeviceSimulator::holdResends (bool held)
{
    // The callback above reads this flag each time it is asked, so a change also reaches workers
    // that already run with such a timing.
    core->resendsHeld = held;
}

std::unique_ptr<norvane::midi_rpc::RpcCommunicatorIfc> DeviceSimulator::makeDirectTransport()
{
    // Passes the shared flag and not its current value, so that setPresent can reach transports
    // made earlier.
    return std::make_unique<DirectSimulatorTransport> (core, directPresent);
}

std::unique_ptr<norvane::midi_rpc::RpcWorker> DeviceSimulator::connectMidi (norvane::midi_rpc::VirtualMidiPortBackend& backend,
                                                                            norvane::midi_rpc::RpcWorkerTiming timing)
{
    return midiPort (backend).makeWorker (timing);
}

std::unique_ptr<norvane::midi_rpc::RpcWorker> DeviceSimulator::connectSocket (norvane::midi_rpc::RpcWorkerTiming timing)
{
    return socket().makeWorker (timing);
}

// The backend and port name matter only on the call that creates the port; later calls return the
// existing one whatever they pass. For a name other than the default, call this before
// connectMidi, which passes none.
SimulatorMidiPort& DeviceSimulator::midiPort (norvane::midi_rpc::VirtualMidiPortBackend& backend, const juce::String& portName)
{
    // Keeps two threads from both finding the pointer null and creating a port each. The reference
    // stays valid after the lock is released because the pointer is not reset while the simulator
    // lives.
    const std::lock_guard<std::mutex> hold (frontEndLock);
    if (midi == nullptr)
        midi = std::make_unique<SimulatorMidiPort> (core, backend, portName);
    return *midi;
}

// Created once under the same lock as the MIDI port, so all socket workers come from one front
// end.
SimulatorSocket& DeviceSimulator::socket()
{
    const std::lock_guard<std::mutex> hold (frontEndLock);
    if (socketFrontEnd == nullptr)
        socketFrontEnd = std::make_unique<SimulatorSocket> (core);
    return *socketFrontEnd;
}

void DeviceSimulator::setPresent (bool present)
{
    *directPresent = present;
    // The lock is held while the front ends switch, so none can be created halfway through. It is
    // not recursive: nothing those calls run on this thread may come back into midiPort, socket or
    // setPresent.
    const std::lock_guard<std::mutex> hold (frontEndLock);
    if (midi != nullptr)
        midi->setPresent (present);
    if (socketFrontEnd != nullptr)
        socketFrontEnd->setPresent (present);
}

namespace
{
using FileSystemOf = SimulatedFileSystem CoreState::*;

// The file system is chosen by a pointer to a State member, which lets one helper serve both: with
// &CoreState::rawFs, s.*fs is s.rawFs.
bool addFolderTo (SimulatorCore& core, FileSystemOf fs, const std::string& path)
{
    return core.withState ([&] (CoreState& s) { return (s.*fs).addFolder (path); });
}

bool putFileTo (SimulatorCore& core, FileSystemOf fs, const std::string& path, Bytes bytes)
{
    return core.withState ([&] (CoreState& s) { return (s.*fs).putFile (path, std::move (bytes)); });
}

std::optional<Bytes> fileIn (SimulatorCore& core, FileSystemOf fs, const std::string& path)
{
    // The bytes are copied while withState still runs, because the pointer leads into state that
    // later requests may change. A null pointer becomes an empty optional, which keeps a missing
    // file apart from an empty one.
    return core.withState ([&] (CoreState& s) -> std::optional<Bytes> {
        const auto* bytes = (s.*fs).file (path);
        return bytes == nullptr ? std::nullopt : std::optional<Bytes> (*bytes);
    });
}

bool isFolderIn (SimulatorCore& core, FileSystemOf fs, const std::string& path)
{
    return core.withState ([&] (CoreState& s) { return (s.*fs).isFolder (path); });
}
} // namespace

bool DeviceSimulator::addSampleFolder (const std::string& path) { return addFolderTo (*core, &CoreState::sampleFs, path); }
bool DeviceSimulator::putSampleFile (const std::string& path, Bytes bytes) { return putFileTo (*core, &CoreState::sampleFs, path, std::move (bytes)); }
std::optional<Bytes> DeviceSimulator::sampleFile (const std::string& path) const { return fileIn (*core, &CoreState::sampleFs, path); }
bool DeviceSimulator::isSampleFolder (const std::string& path) const { return isFolderIn (*core, &CoreState::sampleFs, path); }

std::vector<norvane::FsDirEntry> DeviceSimulator::sampleFolderListing (const std::string& path) const
{
    return core->withState ([&] (CoreState& s) { return s.sampleFs.list (path); });
}
bool DeviceSimulator::addRawFolder (const std::string& path) { return addFolderTo (*core, &CoreState::rawFs, path); }
bool DeviceSimulator::putRawFile (const std::string& path, Bytes bytes) { return putFileTo (*core, &CoreState::rawFs, path, std::move (bytes)); }
std::optional<Bytes> DeviceSimulator::rawFile (const std::string& path) const { return fileIn (*core, &CoreState::rawFs, path); }
bool DeviceSimulator::isRawFolder (const std::string& path) const { return isFolderIn (*core, &CoreState::rawFs, path); }

void DeviceSimulator::addListedSampleEntry (const std::string& folder, norvane::FsDirEntry entry)
{
    core->withState ([&] (CoreState& s) { s.sampleFs.addListedEntry (folder, std::move (entry)); });
}

void DeviceSimulator::addListedRawEntry (const std::string& folder, norvane::FsDirEntry entry)
{
    core->withState ([&] (CoreState& s) { s.rawFs.addListedEntry (folder, std::move (entry)); });
}

void DeviceSimulator::addDataFolder (const std::string& path)
{
    core->withState ([&] (CoreState& s) { s.dataStore.addFolder (path); });
}

void DeviceSimulator::setSlot (const std::string& folder, int number, SimulatedSlot slot)
{
    core->withState ([&] (CoreState& s) { s.dataStore.setSlot (folder, number, std::move (slot)); });
}

void DeviceSimulator::addListedDataEntry (const std::string& folder, norvane::MidiRpcDataListResponse::Entry entry)
{
    core->withState ([&] (CoreState& s) { s.dataStore.addListedEntry (folder, std::move (entry)); });
}

std::optional<SimulatedSlot> DeviceSimulator::slot (const std::string& slotPath) const
{
    // Hands out a copy for the same reason as fileIn, so changing the returned slot does not
    // change the device; setSlot does that.
    return core->withState ([&] (CoreState& s) -> std::optional<SimulatedSlot> {
        const auto* found = s.dataStore.slot (slotPath);
        return found == nullptr ? std::nullopt : std::optional<SimulatedSlot> (*found);
    });
}

OsUpgradeRecord DeviceSimulator::osUpgrade() const
{
    return core->withState ([] (CoreState& s) { return s.osUpgrade.record(); });
}

norvane::MidiRpcTempoReadResponse::Data DeviceSimulator::tempo() const
{
    return core->withState ([] (CoreState& s) { return s.tempo; });
}

uint64_t DeviceSimulator::bytesStored() const
{
    return core->withState ([] (CoreState& s) { return s.bytesStored(); });
}

void DeviceSimulator::setQueryAnswer (const std::string& key, norvane::MidiRpcQueryResponse::Data answer)
{
    // Replaces an earlier answer to the same key, or adds the key if it is new.
    core->withState ([&] (CoreState& s) { s.config.queryAnswers[key] = std::move (answer); });
}

void DeviceSimulator::setSupportedCommands (std::vector<uint8_t> commandIds)
{
    // Replaces the whole list, so commands that should stay supported have to be passed again.
    core->withState ([&] (CoreState& s) { s.config.supportedCommands = std::move (commandIds); });
}

void DeviceSimulator::updateConfig (const std::function<void (SimulatorConfig&)>& change)
{
    // Passes the live configuration, so the reference must not be kept after the call: using it
    // later would bypass withState.
    core->withState ([&] (CoreState& s) { change (s.config); });
}

std::vector<LoggedRequest> DeviceSimulator::requests() const
{
    // A snapshot of the entries still kept; requests that arrive later do not appear in it.
    return core->withState ([] (CoreState& s) { return std::vector<LoggedRequest> (s.requestLog.kept().begin(), s.requestLog.kept().end()); });
}

int DeviceSimulator::requestCount (uint8_t commandId) const
{
    return core->withState ([&] (CoreState& s) { return s.requestLog.count (commandId); });
}

void DeviceSimulator::clearRequestLog()
{
    core->withState ([] (CoreState& s) { s.requestLog.clear(); });
}

void DeviceSimulator::setRequestObserver (SimulatorCore::RequestObserver observer)
{
    core->setRequestObserver (std::move (observer));
}

std::vector<OpenHandle> DeviceSimulator::openHandles() const
{
    return core->withState ([] (CoreState& s) { return s.openHandles(); });
}

std::vector<DeviceSimulator::Bytes> DeviceSimulator::rawMidiMessages() const
{
    return core->withState ([] (CoreState& s) { return s.rawMidi; });
}

size_t DeviceSimulator::rawMidiCount() const
{
    // Gives the number without copying the messages, which suits a test that polls until one
    // arrives.
    return core->withState ([] (CoreState& s) { return s.rawMidi.size(); });
}

void DeviceSimulator::addFault (uint8_t commandId, Fault fault, int firstOccurrence, int count)
{
    core->withState ([&] (CoreState& s) { s.faults.add (commandId, std::move (fault), firstOccurrence, count); });
}

void DeviceSimulator::clearFaults()
{
    core->withState ([] (CoreState& s) { s.faults.clear(); });
}

SimulatorCore::Outcome DeviceSimulator::respondTo (const Bytes& requestBytes)
{
    // Runs on the caller's thread and returns the outcome directly, with no worker or transport in
    // between.
    return core->receive (requestBytes);
}
} // namespace ferrin::testing
