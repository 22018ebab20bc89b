/*
 * Describes the payloads of these commands as shapes whose wire functions serve both directions:
 * the request and response templates call them with a writer when a message is built and with a
 * reader when one is parsed. Field order in a wire function is therefore the byte order on the
 * line, and moving a field changes both sides at once. Where a payload has variants or lists, the
 * variant byte or count goes first, because the reader needs it to know what follows. The aliases
 * at the end bind shapes to ids; each response id is its request id with the top bit set, as 0x19
 * and 0x99.
 */
#pragma once

// the commands of the sample file system alone: 0x13 EnumerateFiles (parsed only),
// 0x17 ListRam, 0x18 ClearRam, 0x19 Assign and 0x29 MemoryCompaction.

#include "device_link/messages/rpc_wire.h"

namespace norvane
{
// Travels as a uint32; this layer fixes no value.
enum class AssignPollId : uint32_t
{
};

namespace rpc
{
// ---- 0x13 EnumerateFiles (parse side only) ----
struct EnumerateFilesFields
{
    uint8_t aux = 0;
    template <class IO> void wire (IO& io) { io.u8 (aux); }
    bool operator== (const EnumerateFilesFields&) const = default;
};

struct EnumerateFilesReply
{
    struct EnumeratedFile
    {
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        uint32_t aux3 = 0;
        uint32_t aux4 = 0;
        bool operator== (const EnumeratedFile&) const = default;
    };
    using Data = std::vector<EnumeratedFile>;

    // 16-byte records until the payload is used up; 1 to 3 bytes left end the list.
    template <class IO> static void wire (IO& io, Data& records)
    {
        // The 4 is the least number of bytes that starts another record, not the record's size.
        // With 20 bytes left, one full record is read, then a second whose aux takes the last 4
        // bytes and whose other fields read as 0.
        io.untilEnd (records, 4, [&io] (EnumeratedFile& r) {
            io.u32 (r.aux);
            io.u32 (r.aux2);
            io.u32 (r.aux3);
            io.u32 (r.aux4);
        });
    }
};

// ---- 0x17 FsSampleListRam ----
struct ListRamFields
{
    static constexpr bool buildsWithoutArguments = true;

    // The default -1 travels as 0xFFFF, and the reader's cast to int16_t turns it back into -1.
    int16_t valueA = -1;
    int16_t valueB = -1;

    ListRamFields() = default;
    ListRamFields (int16_t a, int16_t b) : valueA (a), valueB (b) {}
    template <class IO> void wire (IO& io)
    {
        io.u16 (valueA);
        io.u16 (valueB);
    }
    bool operator== (const ListRamFields&) const = default;
};

struct ListRamReply
{
    struct RamEntryA
    {
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        uint16_t aux3 = 0;
        bool flag = false;
        bool operator== (const RamEntryA&) const = default;
    };
    struct RamEntryB
    {
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        uint16_t aux3 = 0;
        bool operator== (const RamEntryB&) const = default;
    };
    struct Data
    {
        std::vector<RamEntryA> listA;
        std::vector<RamEntryB> listB;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // When writing, the count comes from the list. When reading, the list is still empty, so
        // this starts at 0 and io.u32 replaces it with the count received. The local variable lets
        // one function do both.
        uint32_t countA = static_cast<uint32_t> (d.listA.size());
        io.u32 (countA);
        // An entry takes 11 bytes here and 10 in listB, which has no flag. One A entry and two B
        // entries make 4 + 11 + 4 + 20 = 39 payload bytes.
        io.list (d.listA, countA, [&io] (RamEntryA& e) {
            io.u32 (e.aux);
            io.u32 (e.aux2);
            io.u16 (e.aux3);
            io.b8 (e.flag);
        });
        uint32_t countB = static_cast<uint32_t> (d.listB.size());
        io.u32 (countB);
        io.list (d.listB, countB, [&io] (RamEntryB& e) {
            io.u32 (e.aux);
            io.u32 (e.aux2);
            io.u16 (e.aux3);
        });
    }
};

// ---- 0x18 FsSampleClearRam ----
struct ClearRamFields
{
    // Travels as one byte; this layer fixes no value.
    enum class PurgeFlag : uint8_t
    {
    };

    uint8_t variant = 0; // 0 by list, 1 by flag
    std::vector<uint16_t> entries;
    PurgeFlag purgeFlag {};

    // Used by the parse constructor, which fills the fields through wire(). It does not permit
    // building a request without arguments, since the shape does not declare
    // buildsWithoutArguments.
    ClearRamFields() = default;
    // List form. The count travels as a uint16: entries past the 65535th are not sent.
    explicit ClearRamFields (std::vector<uint16_t> list) : variant (0), entries (std::move (list))
    {
        // The writer's list() sends every element and ignores the count it is given. Without this
        // cut, 65536 entries would be announced as 0 and still be written.
        if (entries.size() > 0xFFFF)
            entries.resize (0xFFFF);
    }
    explicit ClearRamFields (PurgeFlag flag) : variant (1), purgeFlag (flag) {}

    template <class IO> void wire (IO& io)
    {
        // Comes first so that the reader knows the variant before it branches. A value other than
        // 0 or 1 has nothing after it.
        io.u8 (variant);
        if (variant == 0)
        {
            uint16_t count = static_cast<uint16_t> (entries.size());
            io.u16 (count);
            io.list (entries, count, [&io] (uint16_t& e) { io.u16 (e); });
        }
        else if (variant == 1)
            io.u8 (purgeFlag);
    }
    bool operator== (const ClearRamFields&) const = default;
};

// ---- 0x19 FsSampleAssign ----
struct AssignFields
{
    // Travels as one byte; this layer fixes no value.
    enum class PlaybackMode : uint8_t
    {
    };

    // Decides which of the fields below travel; those that do not keep their defaults when parsed.
    uint8_t variant = 0; // 0 by path, 1 by hash and size, 2 by neither, 3 poll
    std::string path;
    uint32_t hash = 0;
    uint32_t size = 0;
    AssignPollId pollId {};
    int32_t valueA = 0;
    int32_t valueB = 0;
    bool flagA = false;
    bool flagB = false;
    PlaybackMode playbackMode {};

    AssignFields() = default;
    AssignFields (std::string p, int a, int b, bool fa, bool fb, PlaybackMode mode)
        : variant (0), path (std::move (p)), valueA (a), valueB (b), flagA (fa), flagB (fb), playbackMode (mode)
    {
    }
    AssignFields (uint32_t h, uint32_t s, int a, int b, bool fa, bool fb, PlaybackMode mode)
        : variant (1), hash (h), size (s), valueA (a), valueB (b), flagA (fa), flagB (fb), playbackMode (mode)
    {
    }
    // The flags cannot be chosen in this form, but they still travel, as false.
    AssignFields (int a, int b, PlaybackMode mode) : variant (2), valueA (a), valueB (b), playbackMode (mode) {}
    explicit AssignFields (AssignPollId poll) : variant (3), pollId (poll) { setPollDefaults(); }

    template <class IO> void wire (IO& io)
    {
        io.u8 (variant);
        if (variant == 3)
        {
            // A poll is 9 bytes in all: the variant, the id and the padding. None of the later
            // fields are sent.
            io.u32 (pollId);
            io.skipU32(); // four 0 bytes
            if constexpr (IO::reading)
                setPollDefaults();
            // The values set by setPollDefaults() never travel. The poll constructor and the
            // reader both set them, so a parsed poll compares equal to the one that was built.
            return;
        }
        if (variant == 0)
            io.str (path);
        else if (variant != 2)
        {
            // Any variant other than 0, 2 and 3 comes here, so a received 4 is also read as hash
            // and size.
            io.u32 (hash);
            io.u32 (size);
        }
        if constexpr (IO::reading)
        {
            // The narrow signed types keep the sign: 0xFF becomes -1 in valueA and 0xFFFF becomes
            // -1 in valueB. Reading straight into the int32 fields would give 255 and 65535.
            int8_t a = 0;
            int16_t b = 0;
            io.u8 (a);
            io.u16 (b);
            valueA = a;
            valueB = b;
        }
        else
        {
            // Only the low 8 bits are sent, and the reader takes them as signed: -1 comes back as
            // -1, but 200 comes back as -56.
            io.u8 (valueA);
            io.u16 (valueB & 0xFF); // a 0 byte, then the low 8 bits: only 0 to 255 reach the device
        }
        io.b8 (flagA);
        io.b8 (flagB);
        io.u8 (playbackMode);
    }
    bool operator== (const AssignFields&) const = default;

private:
    // Must stay in step between building and parsing, which is why both call this one function.
    void setPollDefaults()
    {
        valueA = -1;
        valueB = -1;
        flagA = false;
        flagB = false;
        playbackMode = PlaybackMode { 1 };
    }
};

struct AssignReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint8_t aux = 0;
        uint32_t aux2 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // All three fields are read whatever ok holds, unlike OkOrMessageReply, where ok decides
        // whether more follows.
        io.u8 (d.ok);
        io.u8 (d.aux);
        io.u32 (d.aux2);
    }
};

// ---- 0x29 FsSampleMemoryCompaction ----
struct MemoryCompactionFields
{
    // Travels as one byte; this layer fixes no value.
    enum class Type : uint8_t
    {
    };

    Type type {};

    MemoryCompactionFields() = default;
    explicit MemoryCompactionFields (Type t) : type (t) {}
    template <class IO> void wire (IO& io) { io.u8 (type); }
    bool operator== (const MemoryCompactionFields&) const = default;
};

struct MemoryCompactionReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t aux = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // Five bytes, with aux present whether ok is 0 or not.
        io.u8 (d.ok);
        io.u32 (d.aux);
    }
};
} // namespace rpc

using MidiRpcEnumerateFilesRequest = rpc::RpcRequest<0x13, rpc::EnumerateFilesFields, false>;
using MidiRpcEnumerateFilesResponse = rpc::RpcResponse<0x93, rpc::EnumerateFilesReply>;
using MidiRpcFsSampleListRamRequest = rpc::RpcRequest<0x17, rpc::ListRamFields>;
using MidiRpcFsSampleListRamResponse = rpc::RpcResponse<0x97, rpc::ListRamReply>;
using MidiRpcFsSampleClearRamRequest = rpc::RpcRequest<0x18, rpc::ClearRamFields>;
using MidiRpcFsSampleClearRamResponse = rpc::RpcResponse<0x98, rpc::OkOrMessageReply>;
using MidiRpcFsSampleAssignRequest = rpc::RpcRequest<0x19, rpc::AssignFields>;
using MidiRpcFsSampleAssignResponse = rpc::RpcResponse<0x99, rpc::AssignReply>;
using MidiRpcFsSampleMemoryCompactionRequest = rpc::RpcRequest<0x29, rpc::MemoryCompactionFields>;
using MidiRpcFsSampleMemoryCompactionResponse = rpc::RpcResponse<0xA9, rpc::MemoryCompactionReply>;
} // namespace norvane
