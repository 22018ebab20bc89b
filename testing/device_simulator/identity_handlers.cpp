// The device side of the identity, storage, tempo and query commands.

#include "testing/device_simulator/simulator_core.h"

namespace ferrin::testing
{
using namespace norvane;

// Answers mostly from the configuration; of these commands only the tempo write changes the state.
// Ids not listed give an empty result instead of an answer.
std::optional<std::vector<uint8_t>> SimulatorCore::handleIdentity (const MidiRpcMessage& request)
{
    const auto seq = request.getSeqNr();
    const auto& config = state.config;
    switch (request.id)
    {
        case 0x01:
            return replyBytes<MidiRpcPingResponse> (state, { config.deviceId, config.supportedCommands, config.name }, seq);
        case 0x02:
            return replyBytes<MidiRpcSoftwareVersionResponse> (state, { config.versionSuffix, config.osVersion }, seq);
        case 0x03:
            return replyBytes<MidiRpcDeviceUIDResponse> (state, { config.machineUid }, seq);
        case 0x05:
        {
            // Every storage type reports the one storage the simulator has.
            const auto used = std::min<uint64_t> (state.bytesStored(), config.storageCapacity);
            // used was capped at the capacity, so the free space cannot wrap below zero: 1200
            // bytes stored with a capacity of 1000 report 0 free.
            return replyBytes<MidiRpcStorageSpaceResponse> (state, { 0, config.storageCapacity - used, config.storageCapacity }, seq);
        }
        case 0x06:
            return replyBytes<MidiRpcTempoReadResponse> (state, state.tempo, seq);
        case 0x07:
        {
            const MidiRpcTempoWriteRequest write (request);
            // Writes into the very data that 0x06 sends back, so a later tempo read shows the new
            // destination and tempo. Its other fields stay as they were.
            state.tempo.aux = static_cast<uint8_t> (write.destination);
            state.tempo.aux3 = write.tempo;
            return replyBytes<MidiRpcTempoWriteResponse> (state, { 1 }, seq);
        }
        case 0x09:
        {
            const MidiRpcQueryRequest query (request);
            const auto it = config.queryAnswers.find (query.key);
            // An unknown key still gets an answer, with default data, so the sender is not left
            // waiting.
            return replyBytes<MidiRpcQueryResponse> (state, it == config.queryAnswers.end() ? MidiRpcQueryResponse::Data {} : it->second, seq);
        }
        default:
            return std::nullopt;
    }
}
} // namespace ferrin::testing
