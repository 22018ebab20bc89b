/*
 * Plays the device's side of a conversation: a parsed request goes into answer(), and a reply or a
 * null pointer comes out. Each request is first recorded, then dropped if silence is set for it,
 * then answered from the stored settings or by a function from the operation table. One mutex
 * guards the settings and the record, so a test can change them between two requests of a running
 * transport.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "operation_table.h"

namespace device_api_tests
{
// The answers of a scripted device, changeable while a transport thread asks for them: the ping
// list, the two query answers (none: silent), storage figures, whether other operations succeed,
// and commands it does not answer at all.
class DeviceModel
{
public:
    DeviceModel()
    {
        for (const auto& row : operationTable())
            replies.emplace (row.commandId, row.reply);
    }

    // The list is only reported in the ping reply; answer() does not consult it, so an unlisted
    // command still gets its reply.
    void setSupported (std::vector<uint8_t> ids)
    {
        const std::lock_guard<std::mutex> guard (lock);
        supported = std::move (ids);
    }
    void setStereoAnswer (std::optional<MidiRpcQueryResponse::Data> answer)
    {
        const std::lock_guard<std::mutex> guard (lock);
        stereoAnswer = std::move (answer);
    }
    void setChunkSizeAnswer (std::optional<MidiRpcQueryResponse::Data> answer)
    {
        const std::lock_guard<std::mutex> guard (lock);
        chunkSizeAnswer = std::move (answer);
    }
    void setStorage (MidiRpcStorageSpaceResponse::Data figures)
    {
        const std::lock_guard<std::mutex> guard (lock);
        storage = figures;
    }
    // The flag reaches only the replies taken from the operation table; ping, version, storage and
    // query answers ignore it.
    void setSucceeds (bool succeed)
    {
        const std::lock_guard<std::mutex> guard (lock);
        succeeds = succeed;
    }
    void setSilentFor (std::set<uint8_t> commandIds)
    {
        const std::lock_guard<std::mutex> guard (lock);
        silentFor = std::move (commandIds);
    }
    // This is separate from setSilentFor(), whose set applies again once the general silence is
    // lifted.
    void setSilent (bool silent)
    {
        const std::lock_guard<std::mutex> guard (lock);
        allSilent = silent;
    }
    std::vector<uint8_t> receivedIds() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }
    int receivedCount (uint8_t id) const
    {
        // receivedIds() takes the lock itself, and std::mutex is not recursive, so the lock must
        // not be held here.
        const auto ids = receivedIds();
        return static_cast<int> (std::count (ids.begin(), ids.end(), id));
    }

    // The answer to a parsed request, or nothing.
    std::shared_ptr<MidiRpcMessage> answer (const MidiRpcMessage& request)
    {
        // The lock stays held while a table function builds its reply, so such a function must not
        // call back into this object.
        const std::lock_guard<std::mutex> guard (lock);
        // Recording comes before the silence check, so unanswered requests and their repeats count
        // as well.
        received.push_back (request.id);
        if (allSilent || silentFor.count (request.id) != 0)
            return {};
        const auto seq = request.getSeqNr();
        switch (request.id)
        {
            case 0x01:
                return std::make_shared<MidiRpcPingResponse> (MidiRpcPingResponse::DeviceInfo { 7, supported, "Model device" }, seq);
            case 0x02:
                return std::make_shared<MidiRpcSoftwareVersionResponse> (MidiRpcSoftwareVersionResponse::Data { "b42", "2.1.0" }, seq);
            case 0x05:
                return std::make_shared<MidiRpcStorageSpaceResponse> (storage, seq);
            case 0x09:
            {
                const auto* query = dynamic_cast<const MidiRpcQueryRequest*> (&request);
                // A key other than the chunk-size one, or a request that is no query, gets the
                // stereo answer.
                const auto& chosen = query != nullptr && query->key == "midi.rpc_file_chunk_size_max" ? chunkSizeAnswer : stereoAnswer;
                if (! chosen.has_value())
                    return {};
                return std::make_shared<MidiRpcQueryResponse> (*chosen, seq);
            }
            default:
                break;
        }
        const auto reply = replies.find (request.id);
        return reply == replies.end() ? nullptr : reply->second (request, succeeds);
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex lock;
    std::map<uint8_t, std::function<std::shared_ptr<MidiRpcMessage> (const MidiRpcMessage&, bool)>> replies;
    std::vector<uint8_t> supported;
    std::optional<MidiRpcQueryResponse::Data> stereoAnswer;
    std::optional<MidiRpcQueryResponse::Data> chunkSizeAnswer;
    MidiRpcStorageSpaceResponse::Data storage { 0, 1000, 4000 };
    bool succeeds = true;
    bool allSilent = false;
    std::set<uint8_t> silentFor;
    std::vector<uint8_t> received;
};

// The number goes into both integer fields whatever the type says, so a reader that ignores
// valueType still finds a value; UINT64_MAX appears as -1 in the signed one.
inline MidiRpcQueryResponse::Data queryAnswer (uint8_t valueType, bool b = false, uint64_t u = 0)
{
    MidiRpcQueryResponse::Data d;
    d.valueType = valueType;
    d.boolValue = b;
    d.intValue = static_cast<int64_t> (u);
    d.uintValue = u;
    d.stringValue = "text";
    return d;
}
} // namespace device_api_tests
