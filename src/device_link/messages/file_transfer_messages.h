#pragma once

// the read-file and write-file families of the sample and raw file systems, with
// their intermediate bases MidiRpcReadFileRequest, MidiRpcReadFileResponse,
// MidiRpcWriteFileRequest and MidiRpcWriteFileResponse (commands 0x36/0x37 and 0x46/0x47), and
// the first forms ReadFileV1 (0x32/0x35) and WriteFileV1 (0x42/0x45), which are parsed only.

#include "device_link/messages/rpc_wire.h"

namespace norvane
{
namespace rpc
{
// ---- ReadFileV2 request: handle, length, offset (the length before the offset) ----
struct ReadFileFields
{
    uint32_t handle = 0;
    int32_t length = 0;
    int32_t offset = 0;

    ReadFileFields() = default;
    ReadFileFields (uint32_t h, int32_t len, int32_t off) : handle (h), length (len), offset (off) {}
    template <class IO> void wire (IO& io)
    {
        io.u32 (handle);
        io.u32 (length);
        io.u32 (offset);
    }
    bool operator== (const ReadFileFields&) const = default;
};

// The first form has the same fields but is not derived from MidiRpcReadFileRequest.
struct ReadFileV1Fields : ReadFileFields
{
    using ReadFileFields::ReadFileFields;
    bool operator== (const ReadFileV1Fields&) const = default;
};

struct ReadFileReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t handle = 0;
        uint32_t aux = 0;
        std::string message;
        int32_t size = 0;
        uint32_t offset = 0;
        uint32_t crc = 0;
        std::vector<uint8_t> data;
        bool operator== (const Data&) const = default;
    };
    // Building from a record: the crc written is computed over the record's data.
    static void prepareForBuild (Data& d)
    {
        if (d.ok != 0)
            d.crc = crc32Of (d.data);
    }
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        io.u32 (d.handle);
        io.u32 (d.aux);
        if (d.ok != 0)
        {
            io.u32 (d.size);
            io.u32 (d.offset);
            io.u32 (d.crc);
            io.block (d.data, d.size);
        }
        else
            io.str (d.message);
    }
};

struct ReadFileV1Reply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t aux = 0;
        int32_t size = 0;
        uint32_t aux2 = 0;
        uint32_t aux3 = 0;
        std::vector<uint8_t> data;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        io.u32 (d.aux);
        io.u32 (d.size);
        io.u32 (d.aux2);
        io.u32 (d.aux3);
        io.block (d.data, d.size); // whatever ok holds
    }
};

// ---- WriteFileV2 request: handle, length, offset, crc, data ----
struct WriteFileFields
{
    uint32_t handle = 0;
    int32_t offset = 0;
    uint32_t crc = 0;

    WriteFileFields() = default;
    // Copies the data and computes its CRC-32 (0xFFFFFFFF for an empty block).
    WriteFileFields (uint32_t h, int32_t off, const void* bytes, uint32_t byteCount) : handle (h), offset (off)
    {
        block = copyBlock (bytes, byteCount);
        crc = crc32Of (block);
    }

    // The request's own copy of the data block; its size is the length on the wire.
    const std::vector<uint8_t>& getBlock() const { return block; }

    template <class IO> void wire (IO& io)
    {
        uint32_t length = static_cast<uint32_t> (block.size());
        io.u32 (handle);
        io.u32 (length);
        io.u32 (offset);
        io.u32 (crc);
        io.block (block, static_cast<int32_t> (length));
    }
    bool operator== (const WriteFileFields&) const = default;

private:
    std::vector<uint8_t> block;
};

struct WriteFileReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t aux = 0;
        std::string message;
        bool retry = false;
        uint32_t aux2 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        io.u32 (d.aux);
        if (d.ok == 0)
        {
            io.str (d.message);
            io.b8 (d.retry);
            io.u32 (d.aux2);
        }
    }
};

// ---- WriteFileV1 request (parse side only): handle, length, offset, data ----
struct WriteFileV1Fields
{
    uint32_t handle = 0;
    int32_t offset = 0;
    std::vector<uint8_t> block;

    template <class IO> void wire (IO& io)
    {
        int32_t length = static_cast<int32_t> (block.size());
        io.u32 (handle);
        io.u32 (length);
        io.u32 (offset);
        io.block (block, length);
    }
    bool operator== (const WriteFileV1Fields&) const = default;
};

struct WriteFileV1Reply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t aux = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        io.u32 (d.aux);
    }
};
} // namespace rpc

// The intermediate bases; each derived class adds only its command id.
using MidiRpcReadFileRequest = rpc::RpcRequestBase<rpc::ReadFileFields>;
using MidiRpcReadFileResponse = rpc::RpcResponseBase<rpc::ReadFileReply>;
using MidiRpcWriteFileRequest = rpc::RpcRequestBase<rpc::WriteFileFields>;
using MidiRpcWriteFileResponse = rpc::RpcResponseBase<rpc::WriteFileReply>;

using MidiRpcFsSampleReadFileV2Request = rpc::RpcRequest<0x36, rpc::ReadFileFields>;
using MidiRpcFsSampleReadFileV2Response = rpc::RpcResponse<0xB6, rpc::ReadFileReply>;
using MidiRpcFsRawReadFileV2Request = rpc::RpcRequest<0x37, rpc::ReadFileFields>;
using MidiRpcFsRawReadFileV2Response = rpc::RpcResponse<0xB7, rpc::ReadFileReply>;
using MidiRpcFsSampleWriteFileV2Request = rpc::RpcRequest<0x46, rpc::WriteFileFields>;
using MidiRpcFsSampleWriteFileV2Response = rpc::RpcResponse<0xC6, rpc::WriteFileReply>;
using MidiRpcFsRawWriteFileV2Request = rpc::RpcRequest<0x47, rpc::WriteFileFields>;
using MidiRpcFsRawWriteFileV2Response = rpc::RpcResponse<0xC7, rpc::WriteFileReply>;

using MidiRpcFsSampleReadFileV1Request = rpc::RpcRequest<0x32, rpc::ReadFileV1Fields, false>;
using MidiRpcFsSampleReadFileV1Response = rpc::RpcResponse<0xB2, rpc::ReadFileV1Reply>;
using MidiRpcFsRawReadFileV1Request = rpc::RpcRequest<0x35, rpc::ReadFileV1Fields, false>;
using MidiRpcFsRawReadFileV1Response = rpc::RpcResponse<0xB5, rpc::ReadFileV1Reply>;
using MidiRpcFsSampleWriteFileV1Request = rpc::RpcRequest<0x42, rpc::WriteFileV1Fields, false>;
using MidiRpcFsSampleWriteFileV1Response = rpc::RpcResponse<0xC2, rpc::WriteFileV1Reply>;
using MidiRpcFsRawWriteFileV1Request = rpc::RpcRequest<0x45, rpc::WriteFileV1Fields, false>;
using MidiRpcFsRawWriteFileV1Response = rpc::RpcResponse<0xC5, rpc::WriteFileV1Reply>;
} // namespace norvane
