/*
 * Defines the payloads of the sample and raw file system commands once and instantiates them
 * twice, with a different set of command ids for each system. Each struct's wire template lists
 * the fields in protocol order for reading and writing alike. FileSystemMessages pairs the structs
 * with ids, deriving each response id by setting 0x80 in the request id, and a macro publishes the
 * results under flat names. An open reply supplies the handle for the later close request. Unlike
 * the data-store replies, those defined here have a fixed set of fields and carry no error
 * message.
 */
#pragma once

// the sample and raw file systems (0x10 to 0x47). Each raw command is the exact twin
// of a sample command: the same shape instantiated with the other id. The read-file and
// write-file families are in file_transfer_messages.h, the sample-only commands in
// sample_memory_messages.h.

#include "device_link/messages/file_transfer_messages.h"
#include "device_link/messages/rpc_wire.h"

namespace norvane
{
// One entry of a folder listing of either file system; the twins share this type.
struct FsDirEntry
{
    // Together with size this is the pair that GetFileInfoFromHashAndSize takes to look up a file.
    uint32_t hash = 0;
    uint32_t size = 0;
    bool flag = false;
    // Compare with 0x44 to recognise a folder; flag is a separate byte and does not stand in for
    // this test.
    uint8_t type = 0; // 0x44 ('D') marks a folder
    std::string name;
    bool operator== (const FsDirEntry&) const = default;
};

namespace rpc
{
// ---- ReadDir response: entries until the payload is used up ----
struct ReadDirReply
{
    using Entry = FsDirEntry;
    using Data = std::vector<Entry>;

    template <class IO> static void wire (IO& io, Data& entries)
    {
        // No count is sent: the end of the payload ends the list. Nothing can therefore be added
        // behind the entries, and a field added to one side only would shift every entry after the
        // first.
        io.untilEnd (entries, 1, [&io] (Entry& e) {
            io.u32 (e.hash);
            io.u32 (e.size);
            io.b8 (e.flag);
            io.u8 (e.type);
            // The only part of an entry that varies in length. The four fields before it take 10
            // bytes, so each entry must be read through to its name to find where the next one
            // begins.
            io.str (e.name);
        });
    }
};

// ---- RenameFile ----
struct RenameFileFields
{
    std::string oldPath;
    std::string newPath;

    RenameFileFields() = default;
    // The existing path goes first. Both arguments are strings, so the compiler will not notice if
    // they are swapped.
    RenameFileFields (std::string from, std::string to) : oldPath (std::move (from)), newPath (std::move (to)) {}
    template <class IO> void wire (IO& io)
    {
        io.str (oldPath);
        io.str (newPath);
    }
    bool operator== (const RenameFileFields&) const = default;
};

// ---- GetFileInfoFromPathV1 / V2 response ----
struct FileInfoReply
{
    // Shared by the V1 and V2 path queries of both file systems, so a change to it reaches four
    // responses.
    struct Data
    {
        uint8_t ok = 0;
        uint32_t size = 0;
        uint32_t hash = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        // Size and hash are on the wire even when ok is 0, which makes the payload 9 bytes in
        // either case. Check ok before using them; skipping them on failure would break the
        // layout.
        io.u32 (d.size);
        io.u32 (d.hash);
    }
};

// ---- GetFileInfoFromHashAndSize ----
struct HashAndSizeFields
{
    uint32_t hash = 0;
    uint32_t size = 0;

    HashAndSizeFields() = default;
    // Takes the hash first, in the order of the request. Both values are uint32_t, so exchanged
    // arguments go unnoticed and simply ask for a different file.
    HashAndSizeFields (uint32_t h, uint32_t s) : hash (h), size (s) {}
    template <class IO> void wire (IO& io)
    {
        io.u32 (hash);
        io.u32 (size);
    }
    bool operator== (const HashAndSizeFields&) const = default;
};

// Sends size before hash, the reverse of the request it answers. The two wire functions must not
// be aligned with each other.
struct HashAndSizeReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t size = 0;
        uint32_t hash = 0;
        std::string path; // read whether or not ok is 0
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        io.u32 (d.size);
        io.u32 (d.hash);
        // Not conditional on ok, so the sender must write a string here even when nothing was
        // found.
        io.str (d.path);
    }
};

// ---- OpenFileForRead response ----
struct OpenFileForReadReply
{
    struct Data
    {
        // Not a yes or no value like ok elsewhere: 2 is nonzero and still means refusal, so test
        // for 1 exactly.
        uint8_t status = 0; // 1 opened, 2 permission denied, others not found
        uint32_t handle = 0;
        uint32_t size = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.status);
        // Handle and size follow every status, giving a fixed 9 bytes. They describe an open file
        // only when status is 1.
        io.u32 (d.handle);
        io.u32 (d.size);
    }
};

// ---- CloseFileReader response (no status byte) ----
struct CloseFileReaderReply
{
    // With no status in the payload, this reply cannot report a failure; it holds two numbers, 8
    // bytes in all.
    struct Data
    {
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u32 (d.aux);
        io.u32 (d.aux2);
    }
};

// ---- OpenFileForWrite: size first, then the path ----
struct OpenFileForWriteFields
{
    std::string path;
    uint32_t size = 0;

    OpenFileForWriteFields() = default;
    // Path first here, size first on the wire. Keep the calls in wire as they are when reordering
    // members or arguments.
    OpenFileForWriteFields (std::string p, uint32_t s) : path (std::move (p)), size (s) {}
    template <class IO> void wire (IO& io)
    {
        // The fixed-size number precedes the string, so the path starts at offset 4 of the payload
        // whatever its length.
        io.u32 (size);
        io.str (path);
    }
    bool operator== (const OpenFileForWriteFields&) const = default;
};

struct OpenFileForWriteReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t handle = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        io.u8 (d.ok);
        // Sent even when ok is 0, so the reply is always 5 bytes. The handle may be used for
        // writing and for CloseFileWriter only if ok is nonzero.
        io.u32 (d.handle);
    }
};

// ---- CloseFileWriter ----
struct CloseFileWriterFields
{
    uint32_t handle = 0;
    uint32_t size = 0;

    CloseFileWriterFields() = default;
    CloseFileWriterFields (uint32_t h, uint32_t s) : handle (h), size (s) {}
    template <class IO> void wire (IO& io)
    {
        // The handle obtained from OpenFileForWrite leads, followed by the size. Both are
        // uint32_t, so reversing the calls would go unnoticed by the compiler.
        io.u32 (handle);
        io.u32 (size);
    }
    bool operator== (const CloseFileWriterFields&) const = default;
};

// Differs from the reader's close reply by the leading ok byte, 9 bytes against 8, so the two
// structs cannot stand in for each other.
struct CloseFileWriterReply
{
    struct Data
    {
        uint8_t ok = 0;
        uint32_t aux = 0;
        uint32_t aux2 = 0;
        bool operator== (const Data&) const = default;
    };
    template <class IO> static void wire (IO& io, Data& d)
    {
        // All three fields are transferred whatever ok says; the two numbers behind it are not
        // left out on failure.
        io.u8 (d.ok);
        io.u32 (d.aux);
        io.u32 (d.aux2);
    }
};

// The classes of one file system, by its command ids. Sample: Ids<0x10, ...>, raw: Ids<0x14, ...>.
template <uint8_t ReadDir, uint8_t CreateDir, uint8_t DeleteDir, uint8_t DeleteFile, uint8_t RenameFile,
          uint8_t InfoV1, uint8_t HashAndSize, uint8_t InfoV2, bool InfoV2Built, uint8_t OpenRead,
          uint8_t CloseReader, uint8_t OpenWrite, uint8_t CloseWriter>
struct FileSystemMessages
{
    using ReadDirRequest = RpcRequest<ReadDir, PathFields>;
    using ReadDirResponse = RpcResponse<ReadDir | 0x80, ReadDirReply>;
    using CreateDirRequest = RpcRequest<CreateDir, PathFields>;
    using CreateDirResponse = RpcResponse<CreateDir | 0x80, OkReply>;
    using DeleteDirRequest = RpcRequest<DeleteDir, PathFields>;
    using DeleteDirResponse = RpcResponse<DeleteDir | 0x80, OkReply>;
    using DeleteFileRequest = RpcRequest<DeleteFile, PathFields>;
    using DeleteFileResponse = RpcResponse<DeleteFile | 0x80, OkReply>;
    using RenameFileRequest = RpcRequest<RenameFile, RenameFileFields>;
    using RenameFileResponse = RpcResponse<RenameFile | 0x80, OkReply>;
    using GetFileInfoFromPathV1Request = RpcRequest<InfoV1, PathFields>;
    using GetFileInfoFromPathV1Response = RpcResponse<InfoV1 | 0x80, FileInfoReply>;
    using GetFileInfoFromHashAndSizeRequest = RpcRequest<HashAndSize, HashAndSizeFields>;
    using GetFileInfoFromHashAndSizeResponse = RpcResponse<HashAndSize | 0x80, HashAndSizeReply>;
    using GetFileInfoFromPathV2Request = RpcRequest<InfoV2, PathFields, InfoV2Built>;
    using GetFileInfoFromPathV2Response = RpcResponse<InfoV2 | 0x80, FileInfoReply>;
    using OpenFileForReadRequest = RpcRequest<OpenRead, PathFields>;
    using OpenFileForReadResponse = RpcResponse<OpenRead | 0x80, OpenFileForReadReply>;
    using CloseFileReaderRequest = RpcRequest<CloseReader, HandleFields>;
    using CloseFileReaderResponse = RpcResponse<CloseReader | 0x80, CloseFileReaderReply>;
    using OpenFileForWriteRequest = RpcRequest<OpenWrite, OpenFileForWriteFields>;
    using OpenFileForWriteResponse = RpcResponse<OpenWrite | 0x80, OpenFileForWriteReply>;
    using CloseFileWriterRequest = RpcRequest<CloseWriter, CloseFileWriterFields>;
    using CloseFileWriterResponse = RpcResponse<CloseWriter | 0x80, CloseFileWriterReply>;
};

using SampleFs = FileSystemMessages<0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x28, true, 0x30, 0x31, 0x40, 0x41>;
using RawFs = FileSystemMessages<0x14, 0x15, 0x16, 0x24, 0x25, 0x26, 0x27, 0x38, false, 0x33, 0x34, 0x43, 0x44>;
} // namespace rpc

// The public names. The read-file and write-file classes are in
// file_transfer_messages.h.
#define NORVANE_FS_MESSAGE_NAMES(Prefix, Fs)                                                                 \
    using MidiRpc##Prefix##ReadDirRequest = rpc::Fs::ReadDirRequest;                                         \
    using MidiRpc##Prefix##ReadDirResponse = rpc::Fs::ReadDirResponse;                                       \
    using MidiRpc##Prefix##CreateDirRequest = rpc::Fs::CreateDirRequest;                                     \
    using MidiRpc##Prefix##CreateDirResponse = rpc::Fs::CreateDirResponse;                                   \
    using MidiRpc##Prefix##DeleteDirRequest = rpc::Fs::DeleteDirRequest;                                     \
    using MidiRpc##Prefix##DeleteDirResponse = rpc::Fs::DeleteDirResponse;                                   \
    using MidiRpc##Prefix##DeleteFileRequest = rpc::Fs::DeleteFileRequest;                                   \
    using MidiRpc##Prefix##DeleteFileResponse = rpc::Fs::DeleteFileResponse;                                 \
    using MidiRpc##Prefix##RenameFileRequest = rpc::Fs::RenameFileRequest;                                   \
    using MidiRpc##Prefix##RenameFileResponse = rpc::Fs::RenameFileResponse;                                 \
    using MidiRpc##Prefix##GetFileInfoFromPathV1Request = rpc::Fs::GetFileInfoFromPathV1Request;             \
    using MidiRpc##Prefix##GetFileInfoFromPathV1Response = rpc::Fs::GetFileInfoFromPathV1Response;           \
    using MidiRpc##Prefix##GetFileInfoFromHashAndSizeRequest = rpc::Fs::GetFileInfoFromHashAndSizeRequest;   \
    using MidiRpc##Prefix##GetFileInfoFromHashAndSizeResponse = rpc::Fs::GetFileInfoFromHashAndSizeResponse; \
    using MidiRpc##Prefix##GetFileInfoFromPathV2Request = rpc::Fs::GetFileInfoFromPathV2Request;             \
    using MidiRpc##Prefix##GetFileInfoFromPathV2Response = rpc::Fs::GetFileInfoFromPathV2Response;           \
    using MidiRpc##Prefix##OpenFileForReadRequest = rpc::Fs::OpenFileForReadRequest;                         \
    using MidiRpc##Prefix##OpenFileForReadResponse = rpc::Fs::OpenFileForReadResponse;                       \
    using MidiRpc##Prefix##CloseFileReaderRequest = rpc::Fs::CloseFileReaderRequest;                         \
    using MidiRpc##Prefix##CloseFileReaderResponse = rpc::Fs::CloseFileReaderResponse;                       \
    using MidiRpc##Prefix##OpenFileForWriteRequest = rpc::Fs::OpenFileForWriteRequest;                       \
    using MidiRpc##Prefix##OpenFileForWriteResponse = rpc::Fs::OpenFileForWriteResponse;                     \
    using MidiRpc##Prefix##CloseFileWriterRequest = rpc::Fs::CloseFileWriterRequest;                         \
    using MidiRpc##Prefix##CloseFileWriterResponse = rpc::Fs::CloseFileWriterResponse;

// Each use declares 24 names, a request and a response for 12 commands. The first argument is
// pasted into the name and the second selects the id set: MidiRpcFsSampleReadDirRequest becomes
// rpc::SampleFs::ReadDirRequest with id 0x10 and response 0x90, while the FsRaw twin has 0x14 and
// 0x94. The ids differ, so the twins are distinct types despite their common layout. A new command
// needs an id parameter and aliases in FileSystemMessages, a value in both id sets and two lines
// in the macro.
NORVANE_FS_MESSAGE_NAMES (FsSample, SampleFs)
NORVANE_FS_MESSAGE_NAMES (FsRaw, RawFs)
#undef NORVANE_FS_MESSAGE_NAMES
} // namespace norvane
