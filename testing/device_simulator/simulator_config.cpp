/*
 * Builds the starting values of a simulated device: the commands it supports, taken from the
 * message catalogue, and its query answers. Each answer builder pairs a value type number with the
 * field that holds the value, so the two must change together.
 */
#include "testing/device_simulator/simulator_config.h"

#include "device_api/query_keys.h"
#include "device_link/messages/message_catalogue.h"

namespace ferrin::testing
{
std::vector<uint8_t> SimulatorConfig::everyCommandTheSystemSends()
{
    std::vector<uint8_t> ids;
    for (const auto& entry : norvane::rpcMessageCatalogue())
        if (entry.direction == norvane::RpcDirection::request && entry.sent)
            ids.push_back (entry.id);
    return ids;
}

std::map<std::string, norvane::MidiRpcQueryResponse::Data> SimulatorConfig::defaultQueryAnswers()
{
    // The 8192 lies below the default fileChunkSizeMax of 32768, so a sender that follows this
    // answer stays within what the device serves.
    return { { IDs::sample_file_interleaved_stereo_support, boolAnswer (true) },
             { IDs::midi_rpc_file_chunk_size_max, uintAnswer (8192) } };
}

norvane::MidiRpcQueryResponse::Data SimulatorConfig::boolAnswer (bool value)
{
    norvane::MidiRpcQueryResponse::Data d;
    d.valueType = 1;
    d.boolValue = value;
    return d;
}

norvane::MidiRpcQueryResponse::Data SimulatorConfig::uintAnswer (uint64_t value)
{
    norvane::MidiRpcQueryResponse::Data d;
    d.valueType = 3;
    d.uintValue = value;
    return d;
}

norvane::MidiRpcQueryResponse::Data SimulatorConfig::intAnswer (int64_t value)
{
    norvane::MidiRpcQueryResponse::Data d;
    d.valueType = 2;
    d.intValue = value;
    return d;
}

norvane::MidiRpcQueryResponse::Data SimulatorConfig::textAnswer (std::string value)
{
    norvane::MidiRpcQueryResponse::Data d;
    d.valueType = 4;
    d.stringValue = std::move (value);
    return d;
}
} // namespace ferrin::testing
