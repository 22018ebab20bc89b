#pragma once

// The device simulator: the device side of the remote-procedure-call protocol, standing in for the
// maker's devices on a machine that has none.
//
//     DeviceSimulator sim;                                   // SimulatorConfig for another identity
//     sim.putSampleFile ("/Drums/kick.wav", bytes);           // content: files, folders, slots
//     sim.addFault (0x01, Fault::noAnswer());                 // the next ping goes unanswered
//
//     auto worker = sim.connectDirect (timing);               // no ports: the fastest way in
//     auto worker = sim.connectMidi (*backend, timing);       // SysEx over a virtual port pair
//     auto worker = sim.connectSocket (timing);               // engine transactions over 127.0.0.1
//
//     sim.sampleFile ("/Drums/kick.wav"); sim.requests(); sim.openHandles(); sim.osUpgrade();
//     sim.rawMidiMessages();                                  // raw MIDI sent to the port pair
//
// Each connect* returns a running RpcWorker (a CommunicationWorkerIfc, as RpcDevice takes it). The
// MIDI one needs `backend` installed as the process's port backend (ScopedMidiPortBackend) and uses
// one port pair per simulator, created by the first call; the socket front end is likewise started
// once. Workers may outlive the simulator: their port then vanishes (MIDI, socket) or the device
// keeps answering (direct).
//
// What the device does where the protocol leaves it open:
// - Only commands listed in config.supportedCommands are answered; anything else is logged and left
//   unanswered, as is any fault that drops the answer.
// - File systems: listings put folders first, then files, each by name; files have type 'F' and the
//   content hash over their bytes, folders type 'D' with hash and size 0. A name field holds at
//   most 255 bytes: a longer name is listed cut to them (data-store listings alike). A missing folder lists
//   empty. Creating an existing folder, deleting a folder that is not empty (unless
//   config.deletesFoldersWithContent), deleting or renaming a file with an open handle, and renaming
//   onto an existing path are refused (ok 0). Opening a missing file for reading answers status 3
//   (not found). A reader serves what the file held at open; reads longer than
//   config.fileChunkSizeMax are refused. A writer's file appears at close,
//   and only when exactly the announced size arrived (else ok 0 and nothing stored, unless
//   config.keepPartialUploads); uploads larger than the free space are refused at open.
// - Data store: slot paths are "<folder>/<number>"; listings give sub-folders (kind 1, numbered by
//   position) before slots (kind 2); a range (n, n + 1) yields slot n alone. Reading needs the
//   readable flag and content; writing, clearing, renaming and being a move's or copy's target need
//   the writable flag ("Slot is write protected"). A data-store read uses the chunk size of its open
//   request. A resent write chunk replaces the chunk of its index; the slot takes the content at
//   close when the announced size arrived (or whatever arrived, with config.keepPartialUploads),
//   and the name that content carries (slot_content_name.h): a written slot is named as a device
//   names it, from what was written.
// - OS upgrade: accepts "sysex" images up to config.osImageSizeMax; each chunk must start at the
//   received count (a resent chunk that overlaps must agree); with the start's option set the device
//   completes by itself once every byte arrived.
// - Handles are numbered from 1 across all kinds; the device's own sequence numbers start at
//   config.firstDeviceSeqNr.
//
// Thread safety: every function may be called from any thread while front ends run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/fault_plan.h"
#include "testing/device_simulator/simulator_core.h"

namespace ferrin::testing
{
class SimulatorMidiPort;
class SimulatorSocket;

class DeviceSimulator
{
public:
    using Bytes = std::vector<uint8_t>;

    explicit DeviceSimulator (SimulatorConfig config = {});
    ~DeviceSimulator();
    DeviceSimulator (const DeviceSimulator&) = delete;
    DeviceSimulator& operator= (const DeviceSimulator&) = delete;

    // ---- Connecting ----
    std::unique_ptr<norvane::midi_rpc::RpcWorker> connectDirect (norvane::midi_rpc::RpcWorkerTiming timing = {});
    // `timing` whose waits count only while this device holds nothing of the call (it lost it): a
    // short give-up then never ends a call the device is still answering, however slow the machine.
    norvane::midi_rpc::RpcWorkerTiming givingUpOnlyOnLostCalls (norvane::midi_rpc::RpcWorkerTiming timing) const;
    // Such workers resend a lost request only while no test holds the resends back.
    void holdResends (bool held);
    std::unique_ptr<norvane::midi_rpc::RpcCommunicatorIfc> makeDirectTransport();
    std::unique_ptr<norvane::midi_rpc::RpcWorker> connectMidi (norvane::midi_rpc::VirtualMidiPortBackend& backend,
                                                               norvane::midi_rpc::RpcWorkerTiming timing = {});
    std::unique_ptr<norvane::midi_rpc::RpcWorker> connectSocket (norvane::midi_rpc::RpcWorkerTiming timing = {});
    // The front ends themselves (created on first use), e.g. for the port pair's identifiers or the
    // socket's port and client checks.
    SimulatorMidiPort& midiPort (norvane::midi_rpc::VirtualMidiPortBackend& backend, const juce::String& portName = "Simulated Device");
    SimulatorSocket& socket();
    // Plugs every front end in or out (a vanished port comes back with setPresent (true)).
    void setPresent (bool present);

    // ---- Content ----
    bool addSampleFolder (const std::string& path);
    bool putSampleFile (const std::string& path, Bytes bytes);
    std::optional<Bytes> sampleFile (const std::string& path) const;
    bool isSampleFolder (const std::string& path) const;
    // The entries of a sample folder as a listing gives them (none for a missing folder).
    std::vector<norvane::FsDirEntry> sampleFolderListing (const std::string& path) const;
    bool addRawFolder (const std::string& path);
    bool putRawFile (const std::string& path, Bytes bytes);
    std::optional<Bytes> rawFile (const std::string& path) const;
    bool isRawFolder (const std::string& path) const;
    // A folder listing entry given out as it is (for names no folder can have).
    void addListedSampleEntry (const std::string& folder, norvane::FsDirEntry entry);
    void addListedRawEntry (const std::string& folder, norvane::FsDirEntry entry);

    void addDataFolder (const std::string& path);
    void setSlot (const std::string& folder, int number, SimulatedSlot slot);
    // A data listing entry given out as it is (for names no folder can have).
    void addListedDataEntry (const std::string& folder, norvane::MidiRpcDataListResponse::Entry entry);
    std::optional<SimulatedSlot> slot (const std::string& slotPath) const;

    OsUpgradeRecord osUpgrade() const;
    norvane::MidiRpcTempoReadResponse::Data tempo() const;
    uint64_t bytesStored() const;

    // ---- Identity and answers ----
    void setQueryAnswer (const std::string& key, norvane::MidiRpcQueryResponse::Data answer);
    void setSupportedCommands (std::vector<uint8_t> commandIds);
    void updateConfig (const std::function<void (SimulatorConfig&)>& change);

    // ---- Observation ----
    // The requests received since the last clear, oldest first: all of them, unless they exceed
    // config.requestLogBytes, which keeps only the newest. The count is of every one.
    std::vector<LoggedRequest> requests() const;
    int requestCount (uint8_t commandId) const;
    void clearRequestLog();
    // Sees each request as it arrives, before the device handles it, on the front end's thread and
    // without the device's state locked (it may read the content and the log, but must not plug the
    // front ends in or out). Lets a test act at an exact point of a job's conversation; remove it
    // before what it captures goes.
    void setRequestObserver (SimulatorCore::RequestObserver observer);
    std::vector<OpenHandle> openHandles() const;
    // MIDI messages that arrived over the port pair outside the protocol (raw SysEx), in order.
    std::vector<Bytes> rawMidiMessages() const;
    size_t rawMidiCount() const;

    // ---- Faults ----
    // `count` requests of the command from the `firstOccurrence`-th after this call on (1: the next
    // one); FaultPlan::everyOccurrence for all of them.
    void addFault (uint8_t commandId, Fault fault, int firstOccurrence = 1, int count = 1);
    void clearFaults();

    // ---- Byte level ----
    // The device's answer to one request's bytes, without any front end (faults apply; delays are
    // reported, not waited for).
    SimulatorCore::Outcome respondTo (const Bytes& requestBytes);

private:
    std::shared_ptr<SimulatorCore> core;
    std::shared_ptr<std::atomic<bool>> directPresent = std::make_shared<std::atomic<bool>> (true);
    std::mutex frontEndLock;
    std::unique_ptr<SimulatorMidiPort> midi;
    std::unique_ptr<SimulatorSocket> socketFrontEnd;
};
} // namespace ferrin::testing
