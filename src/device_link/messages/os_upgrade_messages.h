/*
 * Defines the payloads of the three OS-upgrade commands: one announces the image, one carries a
 * chunk with its checksum and position, and one ends the transfer. Each wire method names the
 * fields in the order they travel, and the IO type passed in decides what happens to them, so
 * changing that order changes the protocol. Start and End share one reply layout, while Write has
 * its own.
 */
#pragma once

// OS-upgrade messages (0x50 to 0x52).

#include <cstring>

#include "device_link/messages/rpc_wire.h"

namespace norvane
{
namespace rpc
{
// ---- 0x50 OsUpgradeStart ----
struct OsUpgradeStartFields
{
    uint32_t size = 0;
    std::string format;
    bool option = false;

    OsUpgradeStartFields() = default;
    // A null format is stored as empty text, since a std::string must not be built from a null
    // pointer.
    OsUpgradeStartFields (uint32_t imageSize, const char* imageFormat, bool opt)
        : size (imageSize), format (imageFormat != nullptr ? imageFormat : ""), option (opt)
    {
    }
    template <class IO> void wire (IO& io)
    {
        io.u32 (size);
        io.str (format);
        io.b8 (option);
    }
    bool operator== (const OsUpgradeStartFields&) const = default;
};

// Response of OsUpgradeStart and OsUpgradeEnd: status (0 success) and message, both always.
struct OsUpgradeStatusReply
{
    struct Data
    {
        // Zero is the good case here, unlike the ok byte of the file replies, where nonzero
        // selects the data.
        uint8_t status = 0;
        std::string message;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.status);
        io.str (d.message);
    }
};

// ---- 0x51 OsUpgradeWrite ----
struct OsUpgradeWriteFields
{
    uint32_t crc = 0;
    uint32_t length = 0;
    int32_t offset = 0;
    std::vector<uint8_t> block; // the chunk bytes

    OsUpgradeWriteFields() = default;
    // Copies the chunk and computes its CRC-32.
    OsUpgradeWriteFields (int chunkOffset, const void* bytes, uint32_t byteCount)
        : length (byteCount), offset (chunkOffset)
    {
        block = copyBlock (bytes, byteCount);
        // Taken from the copy, replacing the initializer's value, so that the length sent matches
        // the bytes held.
        length = static_cast<uint32_t> (block.size());
        // Must follow the copy; computed earlier, it would cover an empty block.
        crc = crc32Of (block);
    }
    template <class IO> void wire (IO& io)
    {
        io.u32 (crc);
        io.u32 (length);
        io.u32 (offset);
        // Comes after length because a reader needs the size first. Nothing is recomputed here, so
        // code that changes block after construction must also update length and crc.
        io.block (block, static_cast<int32_t> (length));
    }
    // Compares crc and length too, so equal chunk bytes alone do not make two records equal.
    bool operator== (const OsUpgradeWriteFields&) const = default;
};

struct OsUpgradeWriteReply
{
    struct Data
    {
        uint32_t received = 0;
        uint8_t status = 0; // 2 checksum mismatch, 3 failure, others accepted
        std::string message;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // The 32-bit count travels ahead of the status byte, unlike the Start and End reply, which
        // opens with its status.
        io.u32 (d.received);
        io.u8 (d.status);
        io.str (d.message);
    }
};

// ---- 0x52 OsUpgradeEnd ----
struct OsUpgradeEndFields
{
    int8_t finish = 0; // 1 after the last chunk, 0 on abort

    OsUpgradeEndFields() = default;
    explicit OsUpgradeEndFields (int8_t f) : finish (f) {}
    template <class IO> void wire (IO& io) { io.u8 (finish); }
    bool operator== (const OsUpgradeEndFields&) const = default;
};
} // namespace rpc

using MidiRpcOsUpgradeStartRequest = rpc::RpcRequest<0x50, rpc::OsUpgradeStartFields>;
using MidiRpcOsUpgradeStartResponse = rpc::RpcResponse<0xD0, rpc::OsUpgradeStatusReply>;
using MidiRpcOsUpgradeWriteRequest = rpc::RpcRequest<0x51, rpc::OsUpgradeWriteFields>;
using MidiRpcOsUpgradeWriteResponse = rpc::RpcResponse<0xD1, rpc::OsUpgradeWriteReply>;
using MidiRpcOsUpgradeEndRequest = rpc::RpcRequest<0x52, rpc::OsUpgradeEndFields>;
using MidiRpcOsUpgradeEndResponse = rpc::RpcResponse<0xD2, rpc::OsUpgradeStatusReply>;
} // namespace norvane
