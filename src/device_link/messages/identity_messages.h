#pragma once

// identity, screenshot, storage space, tempo and query messages (0x01 to 0x09).

#include "device_link/messages/rpc_wire.h"

namespace norvane
{
namespace rpc
{
// ---- 0x01 Ping ----
struct PingReply
{
    struct DeviceInfo
    {
        uint8_t deviceId = 0;
        std::vector<uint8_t> supportedCommands;
        std::string name;
        bool operator== (const DeviceInfo&) const = default;
    };
    using Data = DeviceInfo;

    // The count travels as one byte: a built reply lists at most 255 commands.
    static void prepareForBuild (Data& d)
    {
        if (d.supportedCommands.size() > 255)
            d.supportedCommands.resize (255);
    }
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.deviceId);
        uint8_t count = static_cast<uint8_t> (d.supportedCommands.size());
        io.u8 (count);
        io.block (d.supportedCommands, count);
        io.str (d.name);
    }
};

// ---- 0x02 SoftwareVersion ----
struct SoftwareVersionReply
{
    struct Data
    {
        std::string versionSuffix;
        std::string osVersion;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.str (d.versionSuffix);
        io.str (d.osVersion);
    }
};

// ---- 0x03 DeviceUID ----
struct DeviceUIDReply
{
    struct Data
    {
        uint32_t uid = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d) { io.u32 (d.uid); }
};

// ---- 0x04 Screenshot (parse side only) ----
struct ScreenshotFields
{
    uint32_t aux = 0;
    template <class IO> void wire (IO& io) { io.u32 (aux); }
    bool operator== (const ScreenshotFields&) const = default;
};

struct ScreenshotReply
{
    struct Data
    {
        uint8_t aux = 0;
        uint16_t aux2 = 0;
        uint16_t aux3 = 0;
        std::vector<uint8_t> data;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.aux);
        io.u16 (d.aux2);
        io.u16 (d.aux3);
        uint32_t length = static_cast<uint32_t> (d.data.size());
        io.u32 (length);
        io.block (d.data, static_cast<int32_t> (length));
    }
};

// ---- 0x05 StorageSpace ----
struct StorageSpaceFields
{
    // Travels as one byte; the handshake asks for 1. No other value is named here.
    enum class StorageTypeId : uint8_t
    {
    };

    StorageTypeId storageType {};

    StorageSpaceFields() = default;
    explicit StorageSpaceFields (StorageTypeId type) : storageType (type) {}
    template <class IO> void wire (IO& io) { io.u8 (storageType); }
    bool operator== (const StorageSpaceFields&) const = default;
};

struct StorageSpaceReply
{
    struct Data
    {
        uint8_t aux = 0;
        uint64_t freeBytes = 0;
        uint64_t totalBytes = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.aux);
        io.u64 (d.freeBytes);
        io.u64 (d.totalBytes);
    }
};

// ---- 0x06 TempoRead ----
struct TempoReadReply
{
    // Declaration order of the record; the wire carries aux3 before aux2.
    struct Data
    {
        uint8_t aux = 0;
        uint32_t aux2 = 0;
        uint32_t aux3 = 0;
        uint32_t aux4 = 0;
        uint32_t aux5 = 0;
        uint32_t aux6 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.aux);
        io.u32 (d.aux3); // w1
        io.u32 (d.aux2); // w2
        io.u32 (d.aux4);
        io.u32 (d.aux5);
        io.u32 (d.aux6);
    }
};

// ---- 0x07 TempoWrite ----
// bpm * 120 in single precision, truncated toward zero; NaN and negative values give 0 and values
// beyond the uint32 range give 0xFFFFFFFF.
uint32_t tempoFromBpm (float bpm);

struct TempoWriteFields
{
    // Travels as one byte; this layer names no value.
    enum class Destination : uint8_t
    {
    };

    Destination destination {};
    float bpm = 0.0f;   // as passed to the build constructor; tempo / 120 on the parse side
    uint32_t tempo = 0; // what travels

    TempoWriteFields() = default;
    TempoWriteFields (Destination d, float beatsPerMinute) : destination (d), bpm (beatsPerMinute), tempo (tempoFromBpm (beatsPerMinute)) {}

    template <class IO> void wire (IO& io)
    {
        io.u8 (destination);
        io.u32 (tempo);
        if constexpr (IO::reading)
            bpm = static_cast<float> (tempo) / 120.0f;
    }
    bool operator== (const TempoWriteFields&) const = default;
};

// ---- 0x09 Query ----
struct QueryFields
{
    std::string key;

    QueryFields() = default;
    explicit QueryFields (std::string k) : key (std::move (k)) {}
    template <class IO> void wire (IO& io) { io.str (key); }
    bool operator== (const QueryFields&) const = default;
};

struct QueryReply
{
    struct Data
    {
        uint8_t valueType = 0; // 1 bool, 2 signed, 3 unsigned, 4 text; others carry nothing
        bool boolValue = false;
        int64_t intValue = 0;
        uint64_t uintValue = 0;
        std::string stringValue;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.valueType);
        switch (d.valueType)
        {
            case 1: io.b8 (d.boolValue); break;
            case 2: io.u64 (d.intValue); break;
            case 3: io.u64 (d.uintValue); break;
            case 4: io.str (d.stringValue); break;
            default: break;
        }
    }
};
} // namespace rpc

using MidiRpcPingRequest = rpc::RpcRequest<0x01, rpc::EmptyFields>;
using MidiRpcPingResponse = rpc::RpcResponse<0x81, rpc::PingReply>;
using MidiRpcSoftwareVersionRequest = rpc::RpcRequest<0x02, rpc::EmptyFields>;
using MidiRpcSoftwareVersionResponse = rpc::RpcResponse<0x82, rpc::SoftwareVersionReply>;
using MidiRpcDeviceUIDRequest = rpc::RpcRequest<0x03, rpc::EmptyFields>;
using MidiRpcDeviceUIDResponse = rpc::RpcResponse<0x83, rpc::DeviceUIDReply>;
using MidiRpcScreenshotRequest = rpc::RpcRequest<0x04, rpc::ScreenshotFields, false>;
using MidiRpcScreenshotResponse = rpc::RpcResponse<0x84, rpc::ScreenshotReply>;
using MidiRpcStorageSpaceRequest = rpc::RpcRequest<0x05, rpc::StorageSpaceFields>;
using MidiRpcStorageSpaceResponse = rpc::RpcResponse<0x85, rpc::StorageSpaceReply>;
using MidiRpcTempoReadRequest = rpc::RpcRequest<0x06, rpc::EmptyFields>;
using MidiRpcTempoReadResponse = rpc::RpcResponse<0x86, rpc::TempoReadReply>;
using MidiRpcTempoWriteRequest = rpc::RpcRequest<0x07, rpc::TempoWriteFields>;
using MidiRpcTempoWriteResponse = rpc::RpcResponse<0x87, rpc::OkReply>;
using MidiRpcQueryRequest = rpc::RpcRequest<0x09, rpc::QueryFields>;
using MidiRpcQueryResponse = rpc::RpcResponse<0x89, rpc::QueryReply>;
} // namespace norvane
