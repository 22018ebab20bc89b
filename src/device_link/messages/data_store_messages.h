/*
 * Defines the payloads of the data-store commands and binds them to their command ids. Each
 * payload has one wire template that names its fields in protocol order, and the IO object passed
 * in decides what is done with them, so reading and writing share one layout. Every reply defined
 * here starts with an ok byte: nonzero is followed by the result, 0 by a message. An open reply
 * supplies the handle that the partial and close requests then carry. A response id is the request
 * id with 0x80 set, such as 0x53 and 0xD3.
 */
#pragma once

// data-store messages (0x53 to 0x5F).

#include "device_link/messages/rpc_wire.h"

namespace norvane
{
namespace rpc
{
// ---- 0x53 DataList ----
struct DataListFields
{
    std::string path;
    // Both ends of the range stay 0 when only a path is given.
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    bool aux = false; // always written as 0

    DataListFields() = default;
    // Explicit, so that a bare string does not silently turn into a list request.
    explicit DataListFields (std::string p) : path (std::move (p)) {}
    DataListFields (std::string p, int start, int end) : path (std::move (p)), rangeStart (start), rangeEnd (end) {}
    template <class IO> void wire (IO& io)
    {
        io.str (path);
        io.u32 (rangeStart);
        io.u32 (rangeEnd);
        io.b8 (aux);
    }
    // Compares every member, including any added later. A new member must still be added to wire
    // by hand, or it will be compared but never transferred.
    bool operator== (const DataListFields&) const = default;
};

struct DataListReply
{
    struct Entry
    {
        std::string name;
        bool isFolder = false;
        uint32_t kind = 0; // the byte read, widened: 1 sub-folder, 2 numbered slot
        // On the wire only for kinds 1 and 2; for other kinds it keeps its default of 0.
        int32_t slot = 0;
        // This and the members below are on the wire only for kind 2. For other kinds their
        // defaults say nothing about the entry.
        int32_t size = 0;
        // The bits combine: 0x0006 is both readable and writable.
        uint16_t flags = 0; // 0x0002 readable, 0x0004 writable
        bool inUse = false;
        bool aux = false;
        bool operator== (const Entry&) const = default;
    };
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        int32_t aux = 0;
        int32_t aux2 = 0;
        std::vector<Entry> entries;
        bool operator== (const Data&) const = default;
    };

    // Lays out one entry, whose length depends on its kind. After the name come 2 bytes for a kind
    // such as 0, 6 bytes for kind 1 (the slot is added) and 14 for kind 2 (slot, size, flags and
    // two single bytes).
    template <class IO> static void wireEntry (IO& io, Entry& e)
    {
        io.str (e.name);
        io.b8 (e.isFolder);
        // Must come before the tests below, because on reading they depend on the value just
        // received.
        io.u8 (e.kind);
        // For any other kind the entry ends here and the next entry's name follows at once. A kind
        // with more fields needs its own branch, or all later entries would be read from the wrong
        // offset.
        if (e.kind == 1 || e.kind == 2)
            io.u32 (e.slot);
        if (e.kind == 2)
        {
            io.u32 (e.size);
            io.u16 (e.flags);
            io.b8 (e.inUse);
            io.b8 (e.aux);
        }
    }
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.aux);
            io.u32 (d.aux2);
            // Serves both directions: on writing it holds the number of entries, and on reading
            // io.u32 replaces it with the number received before list uses it.
            uint32_t count = static_cast<uint32_t> (d.entries.size());
            io.u32 (count);
            io.list (d.entries, count, [&io] (Entry& e) { wireEntry (io, e); });
        }
        else
            io.str (d.message);
    }
};

// ---- 0x54 DataReadOpen ----
struct DataReadOpenFields
{
    std::string path;
    uint32_t chunkSize = 0;
    bool option = false;

    DataReadOpenFields() = default;
    // The chunk size arrives as an int but travels unsigned, so it must not be negative: -1 would
    // go out as 4294967295.
    DataReadOpenFields (std::string p, int chunk, bool opt) : path (std::move (p)), chunkSize (static_cast<uint32_t> (chunk)), option (opt) {}
    template <class IO> void wire (IO& io)
    {
        io.str (path);
        io.u32 (chunkSize);
        io.b8 (option);
    }
    bool operator== (const DataReadOpenFields&) const = default;
};

struct DataReadOpenReply
{
    struct Data
    {
        uint8_t ok = 0;
        // Meaningful only when ok is nonzero. After a failure, handle, size and aux keep their
        // defaults and only message is filled.
        uint32_t handle = 0;
        uint32_t size = 0;
        bool aux = false;
        std::string message;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // Read first because it selects the branch. The two branches share no fields, so taking
        // the wrong one would misread the whole rest of the payload.
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.handle);
            io.u32 (d.size);
            io.b8 (d.aux);
        }
        else
            io.str (d.message);
    }
};

// ---- 0x55 DataReadPartial ----
struct DataReadPartialFields
{
    uint32_t handle = 0;
    uint32_t chunkIndex = 0;

    DataReadPartialFields() = default;
    DataReadPartialFields (uint32_t h, uint32_t index) : handle (h), chunkIndex (index) {}
    template <class IO> void wire (IO& io)
    {
        io.u32 (handle);
        io.u32 (chunkIndex);
    }
    bool operator== (const DataReadPartialFields&) const = default;
};

struct DataReadPartialReply
{
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        uint32_t handle = 0;
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        bool last = false;
        uint32_t crc = 0;
        // Whoever builds a reply must set this to data.size(). It is not derived from data, and
        // wire uses it as the number of bytes to transfer.
        uint32_t length = 0;
        std::vector<uint8_t> data;
        bool operator== (const Data&) const = default;
    };
    // The build constructor computes crc over data (length is written as given).
    static void prepareForBuild (Data& d)
    {
        // A failed reply carries only its message, so there is no checksum to compute.
        if (d.ok != 0)
            d.crc = crc32Of (d.data);
    }
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.handle);
            io.u32 (d.aux);
            io.u32 (d.aux2);
            io.b8 (d.last);
            // Only carried here, not compared: a receiver that wants to detect damage has to
            // compute crc32Of over data and compare it with this value.
            io.u32 (d.crc);
            io.u32 (d.length);
            // Comes last because length must be known first. In front of the data stand 22 bytes
            // (ok, three numbers, the last flag, crc and length), so a 512-byte chunk makes a
            // payload of 534 bytes.
            io.block (d.data, static_cast<int32_t> (d.length));
        }
        else
            io.str (d.message);
    }
};

// ---- 0x56 DataReadClose ----
struct DataReadCloseReply
{
    // Answers a request that carries nothing but a handle, which is why this command has no field
    // struct of its own here.
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        uint32_t aux = 0;
        uint32_t size = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.aux);
            io.u32 (d.size);
        }
        else
            io.str (d.message);
    }
};

// ---- 0x57 DataWriteOpen ----
struct DataWriteOpenFields
{
    std::string path;
    uint32_t size = 0;

    DataWriteOpenFields() = default;
    // Takes the path first, unlike the wire. Only the order of calls in wire fixes the byte order;
    // members and arguments do not affect it.
    DataWriteOpenFields (std::string p, uint32_t s) : path (std::move (p)), size (s) {}
    template <class IO> void wire (IO& io)
    {
        io.u32 (size); // the size before the path
        io.str (path);
    }
    bool operator== (const DataWriteOpenFields&) const = default;
};

struct DataWriteOpenReply
{
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        uint32_t handle = 0;
        bool operator== (const Data&) const = default;
    };
    // On success the payload is just the ok byte and the handle, 5 bytes; on failure the handle
    // stays 0 and must not be used for partial writes.
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
            io.u32 (d.handle);
        else
            io.str (d.message);
    }
};

// ---- 0x58 DataWritePartial ----
struct DataWritePartialFields
{
    uint32_t handle = 0;
    uint32_t chunkIndex = 0;
    // Covers the chunk bytes alone, not handle, chunkIndex or length.
    uint32_t crc = 0;
    uint32_t length = 0;
    std::vector<uint8_t> block; // the chunk bytes

    DataWritePartialFields() = default;
    // Copies the chunk and computes its CRC-32.
    DataWritePartialFields (uint32_t h, uint32_t index, const void* bytes, uint32_t byteCount)
        : handle (h), chunkIndex (index), length (byteCount)
    {
        block = copyBlock (bytes, byteCount);
        // Taken from the copy rather than from byteCount, so that length, crc and block describe
        // the same bytes.
        length = static_cast<uint32_t> (block.size());
        // Must follow the copy, since the checksum is taken over block.
        crc = crc32Of (block);
    }
    template <class IO> void wire (IO& io)
    {
        io.u32 (handle);
        io.u32 (chunkIndex);
        io.u32 (crc);
        io.u32 (length);
        // The length just transferred says how many bytes belong to the block. A 300-byte chunk
        // gives 16 bytes of numbers and then 300 of data, 316 in all.
        io.block (block, static_cast<int32_t> (length));
    }
    bool operator== (const DataWritePartialFields&) const = default;
};

struct DataWritePartialReply
{
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        // Travels only with a failure, whereas aux2 to aux4 travel only with a success. The unused
        // group keeps its defaults.
        bool aux = false;
        uint32_t aux2 = 0;
        uint32_t aux3 = 0;
        uint32_t aux4 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.aux2);
            io.u32 (d.aux3);
            io.u32 (d.aux4);
        }
        else
        {
            io.str (d.message);
            // Belongs to the failure branch of this reply alone; the other replies here end with
            // the message.
            io.b8 (d.aux); // a byte after the message
        }
    }
};

// ---- 0x59 DataWriteClose ----
struct DataWriteCloseFields
{
    uint32_t handle = 0;
    uint32_t count = 0;

    DataWriteCloseFields() = default;
    DataWriteCloseFields (uint32_t h, uint32_t c) : handle (h), count (c) {}
    // Always 8 bytes, the handle first. Swapping the two calls would still parse, but with the
    // values exchanged.
    template <class IO> void wire (IO& io)
    {
        io.u32 (handle);
        io.u32 (count);
    }
    bool operator== (const DataWriteCloseFields&) const = default;
};

struct DataWriteCloseReply
{
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        // Both numbers are filled only on success, so a 0 here means nothing until ok has been
        // checked.
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok != 0)
        {
            io.u32 (d.aux);
            io.u32 (d.aux2);
        }
        else
            io.str (d.message);
    }
};

// ---- 0x5A to 0x5E, slot operations with two paths or one ----
// Distinct shapes (not one shared struct) so that each command keeps its own argument names.
struct DataMoveFields
{
    // The copy command 0x5B uses this struct too, so a change to it alters both commands.
    std::string source;
    std::string destination;

    DataMoveFields() = default;
    DataMoveFields (std::string s, std::string d) : source (std::move (s)), destination (std::move (d)) {}
    template <class IO> void wire (IO& io)
    {
        io.str (source);
        io.str (destination);
    }
    bool operator== (const DataMoveFields&) const = default;
};

// Has the same byte layout as a move, two strings in a row; only the command id tells the receiver
// which one is meant.
struct DataSwapFields
{
    std::string first;
    std::string second;

    DataSwapFields() = default;
    DataSwapFields (std::string a, std::string b) : first (std::move (a)), second (std::move (b)) {}
    template <class IO> void wire (IO& io)
    {
        io.str (first);
        io.str (second);
    }
    bool operator== (const DataSwapFields&) const = default;
};

// The old path comes first, then the new name. Both are strings, so swapped arguments would
// compile without complaint.
struct DataRenameFields
{
    std::string path;
    std::string newName;

    DataRenameFields() = default;
    DataRenameFields (std::string p, std::string n) : path (std::move (p)), newName (std::move (n)) {}
    template <class IO> void wire (IO& io)
    {
        io.str (path);
        io.str (newName);
    }
    bool operator== (const DataRenameFields&) const = default;
};

// ---- 0x5F DataSetTags (parse side only) ----
struct DataSetTagsFields
{
    std::string path;
    uint32_t tags = 0;

    // There is no constructor taking values, in line with the false passed to this command's
    // request alias below.
    template <class IO> void wire (IO& io)
    {
        io.str (path);
        io.u32 (tags);
    }
    bool operator== (const DataSetTagsFields&) const = default;
};
} // namespace rpc

using MidiRpcDataListRequest = rpc::RpcRequest<0x53, rpc::DataListFields>;
using MidiRpcDataListResponse = rpc::RpcResponse<0xD3, rpc::DataListReply>;
using MidiRpcDataReadOpenRequest = rpc::RpcRequest<0x54, rpc::DataReadOpenFields>;
using MidiRpcDataReadOpenResponse = rpc::RpcResponse<0xD4, rpc::DataReadOpenReply>;
using MidiRpcDataReadPartialRequest = rpc::RpcRequest<0x55, rpc::DataReadPartialFields>;
using MidiRpcDataReadPartialResponse = rpc::RpcResponse<0xD5, rpc::DataReadPartialReply>;
using MidiRpcDataReadCloseRequest = rpc::RpcRequest<0x56, rpc::HandleFields>;
using MidiRpcDataReadCloseResponse = rpc::RpcResponse<0xD6, rpc::DataReadCloseReply>;
using MidiRpcDataWriteOpenRequest = rpc::RpcRequest<0x57, rpc::DataWriteOpenFields>;
using MidiRpcDataWriteOpenResponse = rpc::RpcResponse<0xD7, rpc::DataWriteOpenReply>;
using MidiRpcDataWritePartialRequest = rpc::RpcRequest<0x58, rpc::DataWritePartialFields>;
using MidiRpcDataWritePartialResponse = rpc::RpcResponse<0xD8, rpc::DataWritePartialReply>;
using MidiRpcDataWriteCloseRequest = rpc::RpcRequest<0x59, rpc::DataWriteCloseFields>;
using MidiRpcDataWriteCloseResponse = rpc::RpcResponse<0xD9, rpc::DataWriteCloseReply>;
using MidiRpcDataMoveRequest = rpc::RpcRequest<0x5A, rpc::DataMoveFields>;
using MidiRpcDataMoveResponse = rpc::RpcResponse<0xDA, rpc::OkOrMessageReply>;
using MidiRpcDataCopyRequest = rpc::RpcRequest<0x5B, rpc::DataMoveFields>;
using MidiRpcDataCopyResponse = rpc::RpcResponse<0xDB, rpc::OkOrMessageReply>;
using MidiRpcDataClearRequest = rpc::RpcRequest<0x5C, rpc::PathFields>;
using MidiRpcDataClearResponse = rpc::RpcResponse<0xDC, rpc::OkOrMessageReply>;
using MidiRpcDataSwapRequest = rpc::RpcRequest<0x5D, rpc::DataSwapFields>;
using MidiRpcDataSwapResponse = rpc::RpcResponse<0xDD, rpc::OkOrMessageReply>;
using MidiRpcDataRenameRequest = rpc::RpcRequest<0x5E, rpc::DataRenameFields>;
using MidiRpcDataRenameResponse = rpc::RpcResponse<0xDE, rpc::OkOrMessageReply>;
using MidiRpcDataSetTagsRequest = rpc::RpcRequest<0x5F, rpc::DataSetTagsFields, false>;
using MidiRpcDataSetTagsResponse = rpc::RpcResponse<0xDF, rpc::OkOrMessageReply>;
} // namespace norvane
