// The device side of the sample and raw file systems and of the sample-player memory commands.

#include "testing/device_simulator/simulator_core.h"

#include <algorithm>

namespace ferrin::testing
{
using namespace norvane;

namespace
{
using State = SimulatorCore::State;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t openedForRead = 1;
constexpr uint8_t notFound = 3;

// Both sides are compared in normalised form, so another spelling of the same path still finds the
// handle. A path that cannot be normalised matches nothing. Passing the same kind twice limits the
// search to that kind.
bool handleOpenOn (const State& state, const std::string& path, HandleKind reader, HandleKind writer)
{
    const auto normalised = normaliseDevicePath (path);
    for (const auto& h : state.openHandles())
        if ((h.kind == reader || h.kind == writer) && normalised && h.path == *normalised)
            return true;
    return false;
}

// The classes and handle kinds of one file system; the twins differ in nothing else.
template <class Fs, class ReadResponse, class WriteResponse, HandleKind Reader, HandleKind Writer>
struct FileSystemServer
{
    State& state;
    SimulatedFileSystem& fs;
    // Must stay declared before seq, whose initialiser reads it. The three references mean a
    // server is only good for the request it was built for.
    const MidiRpcMessage& request;
    uint16_t seq = request.getSeqNr();

    template <class Response> Bytes reply (const typename Response::Data& d) { return replyBytes<Response> (state, d, seq); }

    Bytes readDir() { return reply<typename Fs::ReadDirResponse> (fs.list (typename Fs::ReadDirRequest (request).path)); }

    Bytes createDir() { return reply<typename Fs::CreateDirResponse> ({ fs.createFolder (typename Fs::CreateDirRequest (request).path) }); }

    Bytes deleteDir()
    {
        const auto path = typename Fs::DeleteDirRequest (request).path;
        return reply<typename Fs::DeleteDirResponse> ({ state.config.deletesFoldersWithContent ? fs.deleteFolderWithContent (path) : fs.deleteFolder (path) });
    }

    Bytes deleteFile()
    {
        const typename Fs::DeleteFileRequest r (request);
        // The open-handle check comes first, so a file that is being read or written never reaches
        // deleteFile(). The answer is the same as for a failed deletion.
        const bool ok = ! handleOpenOn (state, r.path, Reader, Writer) && fs.deleteFile (r.path);
        return reply<typename Fs::DeleteFileResponse> ({ ok });
    }

    Bytes rename()
    {
        const typename Fs::RenameFileRequest r (request);
        // As in deleteFile(), an open reader or writer on the old path blocks the change, because
        // handles remember their file by path.
        const bool ok = ! handleOpenOn (state, r.oldPath, Reader, Writer) && fs.rename (r.oldPath, r.newPath);
        return reply<typename Fs::RenameFileResponse> ({ ok });
    }

    template <class Response> Bytes info (const std::string& path)
    {
        // Size and hash are taken from the content at the time of the call. A path without a file
        // gets the default answer, not an error message.
        if (const auto* bytes = fs.file (path))
            return reply<Response> ({ 1, static_cast<uint32_t> (bytes->size()), SimulatedFileSystem::contentHash (*bytes) });
        return reply<Response> ({});
    }

    Bytes hashAndSize()
    {
        const typename Fs::GetFileInfoFromHashAndSizeRequest r (request);
        // The answer repeats the hash and size of the request and adds the path that was found for
        // them.
        if (const auto path = fs.findByHashAndSize (r.hash, r.size))
            return reply<typename Fs::GetFileInfoFromHashAndSizeResponse> ({ 1, r.size, r.hash, *path });
        return reply<typename Fs::GetFileInfoFromHashAndSizeResponse> ({});
    }

    Bytes openRead()
    {
        const typename Fs::OpenFileForReadRequest r (request);
        const auto* bytes = fs.file (r.path);
        if (bytes == nullptr)
            return reply<typename Fs::OpenFileForReadResponse> ({ notFound, 0, 0 });
        // Readers and writers of both file systems draw from this one counter, which is why the
        // other methods also check the kind stored under a handle.
        const auto handle = state.nextHandle++;
        const auto size = static_cast<uint32_t> (bytes->size());
        // The path is kept normalised because handleOpenOn() compares it in that form. The
        // dereference relies on a path that led to a file also being one that normalises.
        state.readers[handle] = { { handle, Reader, *normaliseDevicePath (r.path), size }, *bytes, 0 };
        return reply<typename Fs::OpenFileForReadResponse> ({ openedForRead, handle, size });
    }

    Bytes closeReader()
    {
        const typename Fs::CloseFileReaderRequest r (request);
        // The kind must match too: a raw reader's handle sent with the sample command closes
        // nothing. Unknown handles get the same answer as closed ones, so closing twice does no
        // harm.
        if (const auto it = state.readers.find (r.handle); it != state.readers.end() && it->second.info.kind == Reader)
            state.readers.erase (it);
        return reply<typename Fs::CloseFileReaderResponse> ({});
    }

    Bytes readFile()
    {
        const MidiRpcReadFileRequest r (request);
        typename ReadResponse::Data d;
        d.handle = r.handle;
        const auto it = state.readers.find (r.handle);
        if (it == state.readers.end() || it->second.info.kind != Reader)
            d.message = "Invalid handle";
        else if (r.length <= 0 || r.offset < 0 || static_cast<uint32_t> (r.offset) > it->second.bytes.size())
            d.message = "Invalid range";
        else if (static_cast<uint32_t> (r.length) > state.config.fileChunkSizeMax)
            d.message = "Chunk too large";
        else
        {
            const auto& bytes = it->second.bytes;
            const auto begin = static_cast<size_t> (r.offset);
            // The last chunk is shortened to what remains: in a file of 1000 bytes, offset 900 and
            // length 256 give 100 bytes, and the answer's size says 100.
            const auto n = std::min (static_cast<size_t> (r.length), bytes.size() - begin);
            d.ok = 1;
            d.data.assign (bytes.begin() + static_cast<std::ptrdiff_t> (begin), bytes.begin() + static_cast<std::ptrdiff_t> (begin + n));
            d.size = static_cast<int32_t> (n);
            d.offset = static_cast<uint32_t> (r.offset);
        }
        return reply<ReadResponse> (d);
    }

    Bytes openWrite()
    {
        const typename Fs::OpenFileForWriteRequest r (request);
        // The inner minimum keeps the subtraction from wrapping: with a capacity of 100 and 120
        // bytes stored, free is 0 and not a huge number.
        const auto free = state.config.storageCapacity - std::min (state.config.storageCapacity, state.bytesStored());
        // Only writers are looked for, so a file that is open for reading may be overwritten, but
        // two uploads to one path cannot run side by side.
        if (! fs.canCreateFile (r.path) || r.size > free || handleOpenOn (state, r.path, Writer, Writer))
            return reply<typename Fs::OpenFileForWriteResponse> ({ 0, 0 });
        const auto handle = state.nextHandle++;
        // The announced size is stored with the handle: writeFile() takes it as the upper bound
        // for each chunk and closeWriter() as the measure of a whole file.
        auto& writer = state.writers[handle] = { { handle, Writer, *normaliseDevicePath (r.path), r.size }, {}, {} };
        // Room for the announced size (which the free space bounds) at once: a copy that grew by
        // doubling would hold the file up to three times while it arrives.
        if (state.config.keepsWrittenFileContent)
            writer.bytes.reserve (r.size);
        return reply<typename Fs::OpenFileForWriteResponse> ({ 1, handle });
    }

    Bytes writeFile()
    {
        const MidiRpcWriteFileRequest r (request);
        typename WriteResponse::Data d;
        const auto& block = r.getBlock();
        const auto it = state.writers.find (r.handle);
        if (it == state.writers.end() || it->second.info.kind != Writer)
            d.message = "Invalid handle";
        else if (crc32Of (block) != r.crc)
        {
            // This is the one refusal that sets retry, since the same chunk sent again may arrive
            // intact. The other refusals do not depend on how the bytes travelled.
            d.message = "Checksum mismatch";
            d.retry = true;
        }
        else if (r.offset < 0 || static_cast<uint64_t> (r.offset) + block.size() > it->second.info.size)
            d.message = "Write beyond the announced size";
        else
        {
            auto& writer = it->second;
            const auto end = static_cast<size_t> (r.offset) + block.size();
            // Holds the furthest end reached, not a sum of bytes, so a resent chunk does not count
            // twice: 0 to 100, 100 to 200 and again 0 to 100 leave it at 200.
            writer.received = std::max<uint64_t> (writer.received, end);
            if (state.config.keepsWrittenFileContent)
            {
                // The buffer only grows, so a resent earlier chunk does not cut off later bytes.
                // Since end is at most the announced size that openWrite() reserved, growing does
                // not move the buffer.
                if (writer.bytes.size() < end)
                    writer.bytes.resize (end);
                std::copy (block.begin(), block.end(), writer.bytes.begin() + r.offset);
            }
            d.ok = 1;
        }
        return reply<WriteResponse> (d);
    }

    Bytes closeWriter()
    {
        const typename Fs::CloseFileWriterRequest r (request);
        const auto it = state.writers.find (r.handle);
        if (it == state.writers.end() || it->second.info.kind != Writer)
            return reply<typename Fs::CloseFileWriterResponse> ({});
        // Taken out before the erase, which destroys the entry while its path and bytes are still
        // needed. The handle is gone from here on, whether or not the file gets stored.
        auto writer = std::move (it->second);
        state.writers.erase (it);
        // A file that did not arrive whole is not stored, unless the device keeps partial uploads.
        const bool whole = r.size == writer.info.size && writer.received == writer.info.size;
        // Whole means that the size in this request and the furthest end written both equal the
        // announced size. With 1000 announced and 600 received, putFile() is reached only if
        // keepPartialUploads is set. When written content is not kept, the bytes passed on are
        // empty.
        const bool ok = (whole || state.config.keepPartialUploads) && fs.putFile (writer.info.path, std::move (writer.bytes));
        return reply<typename Fs::CloseFileWriterResponse> ({ ok, 0, 0 });
    }
};

using SampleServer = FileSystemServer<rpc::SampleFs, MidiRpcFsSampleReadFileV2Response, MidiRpcFsSampleWriteFileV2Response,
                                      HandleKind::sampleReader, HandleKind::sampleWriter>;
using RawServer = FileSystemServer<rpc::RawFs, MidiRpcFsRawReadFileV2Response, MidiRpcFsRawWriteFileV2Response,
                                   HandleKind::rawReader, HandleKind::rawWriter>;
} // namespace

// Picks the server and method by command id. Both servers work on the same state and differ in the
// file system, message classes and handle kinds. An empty result means that the id is not served
// here, which is different from an answer that reports failure.
std::optional<std::vector<uint8_t>> SimulatorCore::handleFileSystem (const MidiRpcMessage& request)
{
    SampleServer sample { state, state.sampleFs, request };
    RawServer raw { state, state.rawFs, request };
    switch (request.id)
    {
        case 0x10: return sample.readDir();
        case 0x14: return raw.readDir();
        case 0x11: return sample.createDir();
        case 0x15: return raw.createDir();
        case 0x12: return sample.deleteDir();
        case 0x16: return raw.deleteDir();
        case 0x20: return sample.deleteFile();
        case 0x24: return raw.deleteFile();
        case 0x21: return sample.rename();
        case 0x25: return raw.rename();
        // The first and second forms of the info commands share one body and differ only in the
        // request that is parsed and the response that is built.
        case 0x22: return sample.info<MidiRpcFsSampleGetFileInfoFromPathV1Response> (MidiRpcFsSampleGetFileInfoFromPathV1Request (request).path);
        case 0x26: return raw.info<MidiRpcFsRawGetFileInfoFromPathV1Response> (MidiRpcFsRawGetFileInfoFromPathV1Request (request).path);
        case 0x28: return sample.info<MidiRpcFsSampleGetFileInfoFromPathV2Response> (MidiRpcFsSampleGetFileInfoFromPathV2Request (request).path);
        // The ids of the twins follow no single rule: 0x22 pairs with 0x26, but 0x28 pairs with
        // 0x38.
        case 0x38: return raw.info<MidiRpcFsRawGetFileInfoFromPathV2Response> (MidiRpcFsRawGetFileInfoFromPathV2Request (request).path);
        case 0x23: return sample.hashAndSize();
        case 0x27: return raw.hashAndSize();
        case 0x30: return sample.openRead();
        case 0x33: return raw.openRead();
        case 0x31: return sample.closeReader();
        case 0x34: return raw.closeReader();
        case 0x36: return sample.readFile();
        case 0x37: return raw.readFile();
        case 0x40: return sample.openWrite();
        case 0x43: return raw.openWrite();
        case 0x46: return sample.writeFile();
        case 0x47: return raw.writeFile();
        case 0x41: return sample.closeWriter();
        case 0x44: return raw.closeWriter();
        default: return std::nullopt; // the first forms of reading and writing and EnumerateFiles are not served
    }
}

// No sample memory is modelled: the list is answered with default data, while clearing and
// compaction report success without changing anything. Only assigning looks at the state, and it
// just reads the sample file system.
std::optional<std::vector<uint8_t>> SimulatorCore::handleSampleMemory (const MidiRpcMessage& request)
{
    const auto seq = request.getSeqNr();
    switch (request.id)
    {
        case 0x17: return replyBytes<MidiRpcFsSampleListRamResponse> (state, {}, seq);
        case 0x18: return replyBytes<MidiRpcFsSampleClearRamResponse> (state, { 1, "" }, seq);
        case 0x19:
        {
            // Assigning names a stored sample; the variants without one always succeed.
            const MidiRpcFsSampleAssignRequest assign (request);
            bool ok = true;
            // Variant 0 finds the sample by path and variant 1 by hash and size. A path without a
            // file therefore fails under variant 0, while variant 2 would succeed with the same
            // request.
            if (assign.variant == 0)
                ok = state.sampleFs.file (assign.path) != nullptr;
            else if (assign.variant == 1)
                ok = state.sampleFs.findByHashAndSize (assign.hash, assign.size).has_value();
            return replyBytes<MidiRpcFsSampleAssignResponse> (state, { ok, 0, 0 }, seq);
        }
        case 0x29: return replyBytes<MidiRpcFsSampleMemoryCompactionResponse> (state, { 1, 0 }, seq);
        default: return std::nullopt;
    }
}
} // namespace ferrin::testing
