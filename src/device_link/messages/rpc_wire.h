#pragma once

// The machinery that every request and response class is made of.
//
// Each command's payload is described once, by a "shape": a plain struct whose
// `template <class IO> wire(IO&)` names the fields in wire order. The same function writes the
// payload (with a WireWriter, in build constructors) and reads it (with a WireReader, in parse
// constructors), so the two sides cannot drift apart. Branches on a status byte work on both
// sides because the status is read (or already set) before the branch is taken.
//
// A request class is RpcRequest<Id, Shape>: it derives from MidiRpcMessage and from the shape, so
// the request's fields are its members (`request.path`). A response class is
// RpcResponse<Id, Reply>: it keeps the reply's record (`Reply::Data`) and hands out a copy through
// getData(). The sample and raw file-system twins are the same template with different ids.

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "device_link/crc32.h"
#include "device_link/midi_rpc_message.h"

namespace norvane
{
// Entries of a device-declared count (DataList entries, ListRam entries, ClearRam entries) that
// lie wholly past the payload's end are materialised as zero entries only up to this many per
// list; the remainder of the declared count is dropped. Entries that consume payload bytes are
// always kept: they are bounded by the bytes received.
inline constexpr uint32_t maxEntriesPastPayload = 64;

// A chunk copied into a message; nothing for a null pointer or no bytes.
inline std::vector<uint8_t> copyBlock (const void* bytes, uint32_t byteCount)
{
    if (bytes == nullptr || byteCount == 0)
        return {};
    const auto* first = static_cast<const uint8_t*> (bytes);
    return { first, first + byteCount };
}

inline uint32_t crc32Of (const std::vector<uint8_t>& bytes)
{
    return computeCrc32 (0xFFFFFFFF, bytes.data(), bytes.size());
}

namespace rpc
{
// Reads a payload field by field into references.
class WireReader
{
public:
    static constexpr bool reading = true;
    explicit WireReader (MidiRpcMessage& m) : message (m) {}

    // The C++ type of the target decides nothing: the method names the wire type, and the value
    // read is converted (widened, taken as signed, or as an enum) to the target's type.
    template <class T> void u8 (T& v) { v = static_cast<T> (message.readUInt8()); }
    void b8 (bool& v) { v = message.readBool(); }
    template <class T> void u16 (T& v) { v = static_cast<T> (message.readUInt16()); }
    template <class T> void u32 (T& v) { v = static_cast<T> (message.readUInt32()); }
    template <class T> void u64 (T& v) { v = static_cast<T> (message.readUInt64()); }
    void str (std::string& v) { v = message.readCString(); }
    // block(n): n is the length field read before, taken as signed 32-bit.
    void block (std::vector<uint8_t>& v, int32_t n) { v = message.readBlock (n); }
    // Bytes the writer emits as padding; read and dropped.
    void skipU32() { (void) message.readUInt32(); }

    // `count` entries read by `entry`; entries that consume no byte (past the payload's end) are
    // kept as read (0, false, empty) up to maxEntriesPastPayload, then the list ends.
    template <class T, class F> void list (std::vector<T>& v, uint64_t count, F&& entry)
    {
        v.clear();
        uint32_t phantoms = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            const auto before = message.readPos;
            T e {};
            entry (e);
            if (message.readPos == before && phantoms++ >= maxEntriesPastPayload)
                break;
            v.push_back (std::move (e));
        }
    }

    // Entries until fewer than `minBytes` bytes remain (each entry consumes at least one byte).
    template <class T, class F> void untilEnd (std::vector<T>& v, int32_t minBytes, F&& entry)
    {
        v.clear();
        while (message.remaining() >= minBytes && message.remaining() > 0)
        {
            const auto before = message.readPos;
            T e {};
            entry (e);
            v.push_back (std::move (e));
            if (message.readPos == before)
                break; // cannot happen for the shapes of the protocol; guards against a spin
        }
    }

private:
    MidiRpcMessage& message;
};

// Writes a payload field by field from references.
class WireWriter
{
public:
    static constexpr bool reading = false;
    explicit WireWriter (MidiRpcMessage& m) : message (m) {}

    template <class T> void u8 (const T& v) { message.writeUInt8 (static_cast<uint8_t> (v)); }
    void b8 (const bool& v) { message.writeUInt8 (v ? 1 : 0); }
    template <class T> void u16 (const T& v) { message.writeUInt16 (static_cast<uint16_t> (v)); }
    template <class T> void u32 (const T& v) { message.writeUInt32 (static_cast<uint32_t> (v)); }
    template <class T> void u64 (const T& v) { message.writeUInt64 (static_cast<uint64_t> (v)); }
    void str (const std::string& v) { message.writeCString (v); }
    // Every byte of the block; the length field written before is the caller's business.
    void block (const std::vector<uint8_t>& v, int32_t) { message.writeBlock (v.data(), static_cast<int> (v.size())); }
    void skipU32() { message.writeUInt32 (0); }

    template <class T, class F> void list (std::vector<T>& v, uint64_t, F&& entry)
    {
        for (auto& e : v)
            entry (e);
    }
    template <class T, class F> void untilEnd (std::vector<T>& v, int32_t, F&& entry)
    {
        for (auto& e : v)
            entry (e);
    }

private:
    MidiRpcMessage& message;
};

// Stamps the answered sequence number into a message being built (header bytes 2 and 3).
inline void setAnsweredSeqNr (MidiRpcMessage& m, uint16_t answered)
{
    m.answeredSeqNr = answered;
    m.data[2] = static_cast<uint8_t> (answered >> 8);
    m.data[3] = static_cast<uint8_t> (answered);
}

// A shape that opts in to a build constructor without arguments (the empty requests, ListRam).
template <class Shape>
concept BuildsWithoutArguments = requires
{
    requires Shape::buildsWithoutArguments;
};

template <class... A>
inline constexpr bool isSingleMessageArgument =
    sizeof...(A) == 1 && (std::derived_from<std::remove_cvref_t<A>, MidiRpcMessage> && ...);

template <class Shape, class... A>
concept BuildArguments = (! isSingleMessageArgument<A...>) &&std::constructible_from<Shape, A...> && (sizeof...(A) > 0 || BuildsWithoutArguments<Shape>);

// The common base of every request of one shape. The intermediate bases
// (MidiRpcReadFileRequest, MidiRpcWriteFileRequest) are instances of it.
template <class Shape>
class RpcRequestBase : public MidiRpcMessage, public Shape
{
public:
    using Fields = Shape;

    // Build constructor: the command id, then the shape's constructor arguments.
    template <class... A>
        requires BuildArguments<Shape, A...>
    explicit RpcRequestBase (uint8_t commandId, A&&... args) : MidiRpcMessage (commandId), Shape (std::forward<A> (args)...)
    {
        WireWriter fieldWriter (*this);
        Shape::wire (fieldWriter);
    }

    // Parse constructor: copies the generic message and reads the fields.
    explicit RpcRequestBase (const MidiRpcMessage& generic) : MidiRpcMessage (generic), Shape()
    {
        WireReader reader (*this);
        Shape::wire (reader);
    }

    const Shape& fields() const { return *this; }
};

// A request class: its command id and, unless Buildable is false (requests that the system
// never sends), a build constructor taking the shape's constructor arguments.
template <uint8_t Id, class Shape, bool Buildable = true>
class RpcRequest final : public RpcRequestBase<Shape>
{
public:
    static constexpr uint8_t commandId = Id;

    template <class... A>
        requires (Buildable&& BuildArguments<Shape, A...>)
    explicit RpcRequest (A&&... args) : RpcRequestBase<Shape> (Id, std::forward<A> (args)...)
    {
    }

    explicit RpcRequest (const MidiRpcMessage& generic) : RpcRequestBase<Shape> (generic) {}
};

// The common base of every response of one reply shape. The intermediate bases
// (MidiRpcReadFileResponse, MidiRpcWriteFileResponse) are instances of it. The reply shape is a
// base only for its nested names (`Data`, `Entry`, ...); it holds no data.
template <class Reply>
class RpcResponseBase : public MidiRpcMessage, public Reply
{
public:
    using Data = typename Reply::Data;

    // Build constructor (for the device simulator and for re-checking a received block): writes
    // the record; a crc32 field is computed over the record's block where the reply has one.
    RpcResponseBase (uint8_t commandId, const Data& content, uint16_t answered = 0)
        : MidiRpcMessage (commandId), record (content)
    {
        setAnsweredSeqNr (*this, answered);
        if constexpr (requires (Data & d) { Reply::prepareForBuild (d); })
            Reply::prepareForBuild (record);
        WireWriter recordWriter (*this);
        Reply::wire (recordWriter, record);
    }

    explicit RpcResponseBase (const MidiRpcMessage& generic) : MidiRpcMessage (generic)
    {
        WireReader reader (*this);
        Reply::wire (reader, record);
    }

    Data getData() const { return record; }

protected:
    Data record {};
};

template <uint8_t Id, class Reply>
class RpcResponse final : public RpcResponseBase<Reply>
{
public:
    using Data = typename Reply::Data;
    static constexpr uint8_t commandId = Id;

    explicit RpcResponse (const Data& content, uint16_t answered = 0) : RpcResponseBase<Reply> (Id, content, answered) {}
    explicit RpcResponse (const MidiRpcMessage& generic) : RpcResponseBase<Reply> (generic) {}
};

// ---- Shapes used by several families ----

// Requests with an empty payload (Ping, SoftwareVersion, DeviceUID, TempoRead).
struct EmptyFields
{
    static constexpr bool buildsWithoutArguments = true;
    template <class IO> void wire (IO&) {}
    bool operator== (const EmptyFields&) const = default;
};

// A single path (cstring).
struct PathFields
{
    std::string path;

    PathFields() = default;
    explicit PathFields (std::string p) : path (std::move (p)) {}
    template <class IO> void wire (IO& io) { io.str (path); }
    bool operator== (const PathFields&) const = default;
};

// A single handle (uint32).
struct HandleFields
{
    uint32_t handle = 0;

    HandleFields() = default;
    explicit HandleFields (uint32_t h) : handle (h) {}
    template <class IO> void wire (IO& io) { io.u32 (handle); }
    bool operator== (const HandleFields&) const = default;
};

// Response: ok (uint8) alone.
struct OkReply
{
    struct Data
    {
        uint8_t ok = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d) { io.u8 (d.ok); }
};

// Response: ok (uint8), then message (cstring) only when ok is 0.
struct OkOrMessageReply
{
    struct Data
    {
        uint8_t ok = 0;
        std::string message;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        if (d.ok == 0)
            io.str (d.message);
    }
};
} // namespace rpc
} // namespace norvane
