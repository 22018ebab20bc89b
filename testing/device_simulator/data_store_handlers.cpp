// The device side of the data-store commands.

#include "testing/device_simulator/simulator_core.h"
#include "testing/device_simulator/slot_content_name.h"

namespace ferrin::testing
{
using namespace norvane;

namespace
{
using State = SimulatorCore::State;

constexpr uint32_t defaultReadChunk = 2048;

// Builds the answer to a whole-slot operation from the store's verdict. An empty optional means it
// was done and gives ok 1 with no message; a reason gives ok 0 with that text.
template <class Response> std::vector<uint8_t> slotOperation (State& state, const std::optional<std::string>& refused, uint16_t seq)
{
    return replyBytes<Response> (state, { refused ? uint8_t { 0 } : uint8_t { 1 }, refused.value_or ("") }, seq);
}

// A handle counts only if its kind matches too, so one of another kind gives null just like an
// unknown number, and the caller answers both with "Invalid handle".
State::Reader* findReader (State& state, uint32_t handle, HandleKind kind)
{
    const auto it = state.readers.find (handle);
    return it != state.readers.end() && it->second.info.kind == kind ? &it->second : nullptr;
}

State::Writer* findWriter (State& state, uint32_t handle, HandleKind kind)
{
    const auto it = state.writers.find (handle);
    return it != state.writers.end() && it->second.info.kind == kind ? &it->second : nullptr;
}

// The slot path of "<slot path>/.metadata", whose read gives the slot's metadata document.
std::optional<std::string> metadataSlotPath (const std::string& path)
{
    static const std::string suffix = "/.metadata";
    // The suffix is 10 characters long. "/A/3/.metadata" has 14, so the first 4, "/A/3", are the
    // slot path; a bare "/.metadata" is turned down by the <= because no slot path would be left.
    if (path.size() <= suffix.size() || path.compare (path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    return path.substr (0, path.size() - suffix.size());
}

size_t bytesIn (const std::vector<std::vector<uint8_t>>& chunks)
{
    size_t total = 0;
    for (const auto& c : chunks)
        total += c.size();
    return total;
}
} // namespace

// Each case parses the request, applies it to the state and answers under the request's own
// sequence number. Reads and writes span several requests tied together by a handle: open
// registers a reader or writer, the partial requests use it and close removes it. An empty result
// means the command is not handled here.
std::optional<std::vector<uint8_t>> SimulatorCore::handleDataStore (const MidiRpcMessage& request)
{
    const auto seq = request.getSeqNr();
    auto& store = state.dataStore;
    switch (request.id)
    {
        case 0x53:
        {
            const MidiRpcDataListRequest r (request);
            auto entries = store.list (r.path, r.rangeStart, r.rangeEnd);
            // Only a missing result is refused; a folder that lists nothing still gets ok 1 with
            // no entries.
            if (! entries)
                return refusalBytes<MidiRpcDataListResponse> (state, "No such folder", seq);
            MidiRpcDataListResponse::Data d;
            d.ok = 1;
            d.entries = std::move (*entries);
            return replyBytes<MidiRpcDataListResponse> (state, d, seq);
        }
        case 0x54:
        {
            const MidiRpcDataReadOpenRequest r (request);
            const auto metadataOf = metadataSlotPath (r.path);
            // The check is made on the slot itself even when its metadata is wanted, so a slot
            // that may not be read gives out neither. The dereferences below rely on checkReadable
            // refusing a null slot.
            const auto* slot = store.slot (metadataOf.value_or (r.path));
            if (auto refused = SimulatedDataStore::checkReadable (slot))
                return refusalBytes<MidiRpcDataReadOpenResponse> (state, *refused, seq);
            if (metadataOf && ! slot->metadata)
                return refusalBytes<MidiRpcDataReadOpenResponse> (state, "No metadata", seq);
            const auto& content = metadataOf ? *slot->metadata : slot->content;
            // A requested size of 0 selects the default of 2048 bytes; any other is cut to the
            // configured maximum. The reader keeps the result, because the partial requests carry
            // only an index.
            const auto chunk = r.chunkSize == 0 ? defaultReadChunk : std::min (r.chunkSize, state.config.fileChunkSizeMax);
            const auto handle = state.nextHandle++;
            const auto size = static_cast<uint32_t> (content.size());
            state.readers[handle] = { { handle, HandleKind::dataReader, *normaliseDevicePath (r.path), size }, content, chunk };
            return replyBytes<MidiRpcDataReadOpenResponse> (state, { 1, handle, size, false, "" }, seq);
        }
        case 0x55:
        {
            const MidiRpcDataReadPartialRequest r (request);
            const auto* reader = findReader (state, r.handle, HandleKind::dataReader);
            if (reader == nullptr)
                return refusalBytes<MidiRpcDataReadPartialResponse> (state, "Invalid handle", seq);
            const auto& bytes = reader->bytes;
            // Computed in 64 bits so that a large index cannot wrap: 2097152 * 2048 is 4294967296,
            // which 32 bits would turn into 0, the first chunk.
            const uint64_t offset = uint64_t { r.chunkIndex } * reader->chunkSize;
            // Empty content has no offset below its size, yet chunk 0 is still served, as an empty
            // last chunk, so that a reader gets a regular end.
            if (offset >= bytes.size() && ! (bytes.empty() && r.chunkIndex == 0))
                return refusalBytes<MidiRpcDataReadPartialResponse> (state, "Chunk index out of range", seq);
            // With 5000 bytes in chunks of 2048, chunk 2 starts at 4096 and holds the remaining
            // 904; 4096 + 904 reaches 5000, so it is marked last. Chunk 3 would start at 6144 and
            // has been refused above.
            const auto n = std::min<uint64_t> (reader->chunkSize, bytes.size() - offset);
            MidiRpcDataReadPartialResponse::Data d;
            d.ok = 1;
            d.handle = r.handle;
            d.last = offset + n >= bytes.size();
            d.length = static_cast<uint32_t> (n);
            d.data.assign (bytes.begin() + static_cast<std::ptrdiff_t> (offset), bytes.begin() + static_cast<std::ptrdiff_t> (offset + n));
            return replyBytes<MidiRpcDataReadPartialResponse> (state, d, seq);
        }
        case 0x56:
        {
            const MidiRpcDataReadCloseRequest r (request);
            const auto* reader = findReader (state, r.handle, HandleKind::dataReader);
            if (reader == nullptr)
                return refusalBytes<MidiRpcDataReadCloseResponse> (state, "Invalid handle", seq);
            // Taken before the erase, which destroys the entry that reader points to.
            const auto size = static_cast<uint32_t> (reader->bytes.size());
            state.readers.erase (r.handle);
            return replyBytes<MidiRpcDataReadCloseResponse> (state, { 1, "", 0, size }, seq);
        }
        case 0x57:
        {
            const MidiRpcDataWriteOpenRequest r (request);
            const auto* slot = store.slot (r.path);
            if (auto refused = SimulatedDataStore::checkWritable (slot))
                return refusalBytes<MidiRpcDataWriteOpenResponse> (state, *refused, seq);
            // The normalised path is what writers are compared by, so different spellings of one
            // slot path still meet in the busy check. That check allows one open writer for a
            // slot.
            const auto path = *normaliseDevicePath (r.path);
            for (const auto& [h, writer] : state.writers)
                if (writer.info.kind == HandleKind::dataWriter && writer.info.path == path)
                    return refusalBytes<MidiRpcDataWriteOpenResponse> (state, "Slot is busy", seq);
            // The min keeps the unsigned subtraction from wrapping when more is stored than the
            // capacity: with 1000 allowed and 1200 stored it gives 1000 - 1000 = 0. An upload of
            // exactly the free size is accepted.
            const auto free = state.config.storageCapacity - std::min (state.config.storageCapacity, state.bytesStored());
            if (r.size > free)
                return refusalBytes<MidiRpcDataWriteOpenResponse> (state, "Not enough space", seq);
            const auto handle = state.nextHandle++;
            // The announced size stays with the writer as the limit for its chunks. The slot
            // itself is left alone until close.
            state.writers[handle] = { { handle, HandleKind::dataWriter, path, r.size }, {}, {} };
            return replyBytes<MidiRpcDataWriteOpenResponse> (state, { 1, "", handle }, seq);
        }
        case 0x58:
        {
            const MidiRpcDataWritePartialRequest r (request);
            auto* writer = findWriter (state, r.handle, HandleKind::dataWriter);
            if (writer == nullptr)
                return refusalBytes<MidiRpcDataWritePartialResponse> (state, "Invalid handle", seq);
            auto& chunks = writer->chunks;
            // Checked before any chunk is stored, so a damaged block changes nothing and the same
            // index can be sent again. This refusal also sets aux, which is why its answer is
            // filled in by hand.
            if (crc32Of (r.block) != r.crc || r.block.size() != r.length)
            {
                MidiRpcDataWritePartialResponse::Data d;
                d.message = "Checksum mismatch";
                d.aux = true;
                return replyBytes<MidiRpcDataWritePartialResponse> (state, d, seq);
            }
            // Chunks may not leave gaps. With 3 held, indexes 0 to 2 replace one, 3 appends and 4
            // is refused.
            if (r.chunkIndex > chunks.size())
                return refusalBytes<MidiRpcDataWritePartialResponse> (state, "Unexpected chunk index", seq);
            // A resent chunk replaces the one of its index.
            const auto replaced = r.chunkIndex < chunks.size() ? chunks[r.chunkIndex].size() : 0;
            // The bytes being replaced are taken off first, so a resend is not counted twice. With
            // 3000 announced and chunks of 2048 and 952 held, sending the second again gives 3000
            // - 952 + 952 = 3000, which still fits.
            if (bytesIn (chunks) - replaced + r.block.size() > writer->info.size)
                return refusalBytes<MidiRpcDataWritePartialResponse> (state, "More data than announced", seq);
            if (r.chunkIndex == chunks.size())
                chunks.push_back (r.block);
            else
                chunks[r.chunkIndex] = r.block;
            MidiRpcDataWritePartialResponse::Data d;
            d.ok = 1;
            return replyBytes<MidiRpcDataWritePartialResponse> (state, d, seq);
        }
        case 0x59:
        {
            const MidiRpcDataWriteCloseRequest r (request);
            auto* writer = findWriter (state, r.handle, HandleKind::dataWriter);
            if (writer == nullptr)
                return refusalBytes<MidiRpcDataWriteCloseResponse> (state, "Invalid handle", seq);
            // Moved out first because the erase destroys what writer points to. The handle is gone
            // whatever follows, so after a refused close the upload has to start again with a new
            // open.
            auto closed = std::move (*writer);
            state.writers.erase (r.handle);
            // The partial requests never let the total pass the announced size, so a mismatch here
            // means that too little arrived.
            if (bytesIn (closed.chunks) != closed.info.size && ! state.config.keepPartialUploads)
                return refusalBytes<MidiRpcDataWriteCloseResponse> (state, "Size mismatch", seq);
            // Looked up and checked afresh, since other requests may have changed the store
            // between open and close.
            auto* slot = store.slot (closed.info.path);
            if (auto refused = SimulatedDataStore::checkWritable (slot))
                return refusalBytes<MidiRpcDataWriteCloseResponse> (state, *refused, seq);
            slot->content.clear();
            for (const auto& c : closed.chunks)
                slot->content.insert (slot->content.end(), c.begin(), c.end());
            // Has to follow the loop, as the name is worked out from the joined chunks.
            slot->name = slotNameFromContent (slot->content);
            slot->inUse = true;
            return replyBytes<MidiRpcDataWriteCloseResponse> (state, { 1, "", 0, 0 }, seq);
        }
        case 0x5A:
        {
            const MidiRpcDataMoveRequest r (request);
            return slotOperation<MidiRpcDataMoveResponse> (state, store.move (r.source, r.destination), seq);
        }
        case 0x5B:
        {
            const MidiRpcDataCopyRequest r (request);
            return slotOperation<MidiRpcDataCopyResponse> (state, store.copy (r.source, r.destination), seq);
        }
        case 0x5C:
            // The temporary request lives until the whole expression ends, so its path is still
            // valid while the store uses it.
            return slotOperation<MidiRpcDataClearResponse> (state, store.clear (MidiRpcDataClearRequest (request).path), seq);
        case 0x5D:
        {
            const MidiRpcDataSwapRequest r (request);
            return slotOperation<MidiRpcDataSwapResponse> (state, store.swap (r.first, r.second), seq);
        }
        case 0x5E:
        {
            const MidiRpcDataRenameRequest r (request);
            return slotOperation<MidiRpcDataRenameResponse> (state, store.rename (r.path, r.newName), seq);
        }
        default:
            return std::nullopt; // DataSetTags is not served
    }
}
} // namespace ferrin::testing
