#pragma once

#include <atomic>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_link/messages/all_messages.h"
#include "testing/device_simulator/fault_plan.h"
#include "testing/device_simulator/os_upgrade_reception.h"
#include "testing/device_simulator/request_log.h"
#include "testing/device_simulator/simulated_data_store.h"
#include "testing/device_simulator/simulated_file_system.h"
#include "testing/device_simulator/simulator_config.h"

namespace ferrin::testing
{
enum class HandleKind
{
    sampleReader,
    sampleWriter,
    rawReader,
    rawWriter,
    dataReader,
    dataWriter
};

// A handle the device handed out and nobody closed yet.
struct OpenHandle
{
    uint32_t handle = 0;
    HandleKind kind = HandleKind::sampleReader;
    std::string path;
    uint32_t size = 0; // the file's size (readers) or the size announced at open (writers)
    bool operator== (const OpenHandle&) const = default;
};

// The simulated device's state and its side of the protocol. Every member function locks: the front
// ends' threads and the test thread call in at any time.
class SimulatorCore
{
public:
    struct Reply
    {
        std::vector<uint8_t> bytes;
        int delayMs = 0;
    };
    struct Outcome
    {
        std::vector<Reply> replies;
        bool portVanishes = false;
    };

    explicit SimulatorCore (SimulatorConfig config);

    // Requests and answers that a link holds: arrived and not yet handled, or answers not yet sent.
    // Zero while a call waits means the device lost it (a silenced request).
    std::atomic<int> inHand { 0 };
    // While set, the calls of workers made with givingUpOnlyOnLostCalls wait without counting: a
    // lost request is resent only once a test lets it be.
    std::atomic<bool> resendsHeld { false };

    // The device's answer to one request (its complete message bytes), with the fault plan applied.
    Outcome receive (const std::vector<uint8_t>& requestBytes);

    // Called with each request's command id and bytes as it arrives, before the device handles it,
    // on the front end's thread and without the state locked.
    using RequestObserver = std::function<void (uint8_t commandId, const std::vector<uint8_t>& requestBytes)>;
    void setRequestObserver (RequestObserver observer);

    // Runs `f` with the lock held on the state; for the simulator's test API.
    template <class F> auto withState (F&& f)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return f (state);
    }

    struct State
    {
        SimulatorConfig config;
        SimulatedFileSystem sampleFs;
        SimulatedFileSystem rawFs;
        SimulatedDataStore dataStore;
        OsUpgradeReception osUpgrade;
        norvane::MidiRpcTempoReadResponse::Data tempo;
        FaultPlan faults;
        RequestLog requestLog;
        // MIDI messages received outside the protocol (not a request's frame), whole, in order.
        std::vector<std::vector<uint8_t>> rawMidi;
        std::vector<OpenHandle> openHandles() const;
        uint64_t bytesStored() const;

        explicit State (SimulatorConfig c);

        // Per-handle state of the device.
        struct Reader
        {
            OpenHandle info;
            std::vector<uint8_t> bytes; // what the reader delivers (taken at open)
            uint32_t chunkSize = 0;     // data-store readers only
        };
        struct Writer
        {
            OpenHandle info;
            std::vector<uint8_t> bytes;
            std::vector<std::vector<uint8_t>> chunks; // data-store writers: by chunk index
            uint64_t received = 0;                    // file writers: the end of what arrived
        };
        std::map<uint32_t, Reader> readers;
        std::map<uint32_t, Writer> writers;
        uint32_t nextHandle = 1;
        uint16_t nextSeqNr;
    };

private:
    std::optional<std::vector<uint8_t>> handle (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> handleIdentity (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> handleFileSystem (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> handleSampleMemory (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> handleDataStore (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> handleOsUpgrade (const norvane::MidiRpcMessage& request);
    std::optional<std::vector<uint8_t>> refuse (const norvane::MidiRpcMessage& request, const std::string& message);

    std::mutex lock;
    State state;
    std::mutex observerLock;
    RequestObserver observer;
};

// Puts the device's next sequence number into an answer's header.
void stampDeviceSeqNr (SimulatorCore::State& state, std::vector<uint8_t>& answer);

// The bytes of a response built from its record, answering `answeredSeqNr`.
template <class Response>
std::vector<uint8_t> replyBytes (SimulatorCore::State& state, const typename Response::Data& record, uint16_t answeredSeqNr)
{
    Response response (record, answeredSeqNr);
    auto bytes = response.data;
    stampDeviceSeqNr (state, bytes);
    return bytes;
}

// A response whose record is all 0 but for the device's message (a refusal).
template <class Response>
std::vector<uint8_t> refusalBytes (SimulatorCore::State& state, const std::string& message, uint16_t answeredSeqNr)
{
    typename Response::Data d;
    d.message = message;
    return replyBytes<Response> (state, d, answeredSeqNr);
}
} // namespace ferrin::testing
