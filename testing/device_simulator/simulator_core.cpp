/*
 * Takes one whole request at a time and gives back the replies a device would send, with planned
 * faults worked in. receive shows the bytes to the observer, then, holding the main lock, checks
 * them, asks for the command's next fault and has handle or refuse build the answer, which a fault
 * may still alter before the request is logged. handle picks a handler by id range. Files, slots,
 * open handles and the OS upgrade live in one shared state, so the handlers rely on receive
 * holding that lock.
 */
#include "testing/device_simulator/simulator_core.h"

#include <algorithm>

#include "base/log.h"
#include "testing/device_simulator/wire_faults.h"

namespace ferrin::testing
{
using namespace norvane;

// The later initialisers read config, not c, which has been moved from; members are initialised in
// declaration order, so config must be declared ahead of them. The sequence number starts one
// below the first to be used because stampDeviceSeqNr counts up before writing: 0x4000 is held as
// 0x3FFF, and the first stamped answer carries 0x4000.
SimulatorCore::State::State (SimulatorConfig c)
    : config (std::move (c)), osUpgrade (config.osImageSizeMax), tempo (config.tempo),
      nextSeqNr (static_cast<uint16_t> (config.firstDeviceSeqNr - 1))
{
    // setSlot makes the folder along with its first slot, so a count of 0 leaves "/projects" out
    // altogether. The same goes for the banks below.
    for (int n = 1; n <= config.projectSlots; ++n)
        dataStore.setSlot ("/projects", n, {});
    for (const auto& bank : config.soundBanks)
        for (int n = 1; n <= config.slotsPerBank; ++n)
            dataStore.setSlot ("/soundbanks/" + bank, n, {});
}

std::vector<OpenHandle> SimulatorCore::State::openHandles() const
{
    std::vector<OpenHandle> handles;
    for (const auto& [h, reader] : readers)
        handles.push_back (reader.info);
    for (const auto& [h, writer] : writers)
        handles.push_back (writer.info);
    // Readers and writers come from separate collections, so sorting puts them into one order by
    // handle.
    std::sort (handles.begin(), handles.end(), [] (const auto& a, const auto& b) { return a.handle < b.handle; });
    return handles;
}

uint64_t SimulatorCore::State::bytesStored() const
{
    return sampleFs.bytesStored() + rawFs.bytesStored() + dataStore.bytesStored();
}

void stampDeviceSeqNr (SimulatorCore::State& state, std::vector<uint8_t>& answer)
{
    // Zero is skipped when the counter wraps, so 0xFFFF is followed by 1. The high byte goes
    // first, 0x4001 as 0x40 and 0x01, and the answer must already hold at least two bytes.
    if (++state.nextSeqNr == 0)
        state.nextSeqNr = 1;
    answer[0] = static_cast<uint8_t> (state.nextSeqNr >> 8);
    answer[1] = static_cast<uint8_t> (state.nextSeqNr);
}

SimulatorCore::SimulatorCore (SimulatorConfig config) : state (std::move (config)) {}

void SimulatorCore::setRequestObserver (RequestObserver newObserver)
{
    const std::lock_guard<std::mutex> hold (observerLock);
    observer = std::move (newObserver);
}

SimulatorCore::Outcome SimulatorCore::receive (const std::vector<uint8_t>& requestBytes)
{
    if (requestBytes.size() >= 5)
    {
        // The observer is copied out and called with neither lock held here, so one that sets a
        // new observer does not deadlock. It also sees responses and unsupported commands, which
        // are turned away only afterwards.
        RequestObserver observe;
        {
            const std::lock_guard<std::mutex> hold (observerLock);
            observe = observer;
        }
        if (observe)
            observe (requestBytes[4], requestBytes);
    }

    const std::lock_guard<std::mutex> hold (lock);
    Outcome outcome;
    // Five bytes are the least that hold the id at index 4. A shorter message, like a response
    // below, is neither logged nor matched against the fault plan.
    if (requestBytes.size() < 5)
    {
        ferrin::log::error ("Simulated device dropped a message of {} bytes", requestBytes.size());
        return outcome;
    }
    const uint8_t id = requestBytes[4];
    // The top bit tells a response from a request: 0x50 is a request and 0xD0 its answer.
    if ((id & 0x80) != 0)
    {
        ferrin::log::error ("Simulated device dropped a response (id {}) sent to it", id);
        return outcome;
    }

    // The fault is asked for before the supported check, so the log notes it even for a command
    // that then gets no answer.
    const auto fault = state.faults.next (id);
    LoggedRequest logged { id, static_cast<uint16_t> ((requestBytes[0] << 8) | requestBytes[1]), requestBytes, {}, false };
    if (fault)
        logged.fault = fault->kind;
    // Each return from here on goes through done, which logs the request exactly once. It moves
    // from both logged and outcome, so neither may be used after the call.
    auto done = [&] {
        state.requestLog.add (std::move (logged), state.config.requestLogBytes);
        return std::move (outcome);
    };

    const auto& supported = state.config.supportedCommands;
    if (std::find (supported.begin(), supported.end(), id) == supported.end())
        return done();
    if (fault && fault->kind == Fault::Kind::noAnswer)
        return done();
    if (fault && fault->kind == Fault::Kind::portVanishes)
    {
        outcome.portVanishes = true;
        return done();
    }

    // The damage goes into a copy, so the log keeps the request as it arrived. If an answer still
    // comes, the same fault damages that one too.
    auto bytes = requestBytes;
    if (fault && fault->kind == Fault::Kind::badCrc)
        wire_faults::corruptRequestCrc (bytes);

    std::optional<std::vector<uint8_t>> reply, secondReply;
    // An exception from parsing or from the first handling leaves reply empty, and the request is
    // logged as unanswered. One from the second handling still lets the first reply go out.
    try
    {
        const MidiRpcMessage request (bytes);
        reply = fault && fault->kind == Fault::Kind::refusal ? refuse (request, fault->message) : handle (request);
        // Unlike a duplicated answer, this runs the handler again on the state the first run left
        // behind, so the second reply may differ from the first.
        if (reply && fault && fault->kind == Fault::Kind::handledTwice)
            secondReply = handle (request);
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Simulated device failed on command {}: {}", id, e.what());
    }
    if (! reply)
        return done();

    Reply out { std::move (*reply) };
    if (fault)
        switch (fault->kind)
        {
            case Fault::Kind::lateAnswer: out.delayMs = fault->delayMs; break;
            // This pushes a copy, and the push after the switch adds the original, so two
            // identical replies go out with the same sequence number.
            case Fault::Kind::duplicateAnswer: outcome.replies.push_back (out); break;
            case Fault::Kind::wrongSeqNr: wire_faults::answerOtherSeqNr (out.bytes); break;
            case Fault::Kind::truncated: wire_faults::truncate (out.bytes, fault->keepPayloadBytes); break;
            case Fault::Kind::oversized: wire_faults::oversize (out.bytes, fault->extraBytes); break;
            case Fault::Kind::badCrc: wire_faults::corruptReplyCrc (out.bytes); break;
            // A refusal or a second handling has already done its work above and leaves the first
            // reply unaltered.
            default: break;
        }
    outcome.replies.push_back (std::move (out));
    if (secondReply)
        outcome.replies.push_back (Reply { std::move (*secondReply) });
    logged.answered = true;
    return done();
}

// The order of the tests matters: the four sample memory ids lie within the file system's range
// and must be picked out first. So 0x18 goes to handleSampleMemory, 0x20 to handleFileSystem, 0x51
// to handleOsUpgrade and 0x53, like anything above it, to handleDataStore.
std::optional<std::vector<uint8_t>> SimulatorCore::handle (const MidiRpcMessage& request)
{
    const auto id = request.id;
    if (id <= 0x09)
        return handleIdentity (request);
    if (id == 0x17 || id == 0x18 || id == 0x19 || id == 0x29)
        return handleSampleMemory (request);
    if (id <= 0x47)
        return handleFileSystem (request);
    if (id <= 0x52)
        return handleOsUpgrade (request);
    return handleDataStore (request);
}

std::optional<std::vector<uint8_t>> SimulatorCore::handleOsUpgrade (const MidiRpcMessage& request)
{
    const auto seq = request.getSeqNr();
    switch (request.id)
    {
        case 0x50:
            return replyBytes<MidiRpcOsUpgradeStartResponse> (state, state.osUpgrade.start (MidiRpcOsUpgradeStartRequest (request)), seq);
        case 0x51:
            return replyBytes<MidiRpcOsUpgradeWriteResponse> (state, state.osUpgrade.write (MidiRpcOsUpgradeWriteRequest (request)), seq);
        case 0x52:
            return replyBytes<MidiRpcOsUpgradeEndResponse> (state, state.osUpgrade.end (MidiRpcOsUpgradeEndRequest (request)), seq);
        // Ids 0x48 to 0x4F also end up here and get no answer.
        default: return std::nullopt;
    }
}

// Answers without running the command, so the stored content stays as it was, though the device's
// sequence number still moves on. The text reaches the sender only where the reply is built with
// message or okOrMessage; replies built from {} drop it.
std::optional<std::vector<uint8_t>> SimulatorCore::refuse (const MidiRpcMessage& request, const std::string& message)
{
    const auto seq = request.getSeqNr();
    const rpc::OkOrMessageReply::Data okOrMessage { 0, message };
    switch (request.id)
    {
        // Replies with a status byte say no; the others have no way to, and go out empty.
        case 0x07: return replyBytes<MidiRpcTempoWriteResponse> (state, {}, seq);
        case 0x11: return replyBytes<MidiRpcFsSampleCreateDirResponse> (state, {}, seq);
        case 0x15: return replyBytes<MidiRpcFsRawCreateDirResponse> (state, {}, seq);
        case 0x12: return replyBytes<MidiRpcFsSampleDeleteDirResponse> (state, {}, seq);
        case 0x16: return replyBytes<MidiRpcFsRawDeleteDirResponse> (state, {}, seq);
        case 0x18: return replyBytes<MidiRpcFsSampleClearRamResponse> (state, okOrMessage, seq);
        case 0x19: return replyBytes<MidiRpcFsSampleAssignResponse> (state, {}, seq);
        case 0x20: return replyBytes<MidiRpcFsSampleDeleteFileResponse> (state, {}, seq);
        case 0x24: return replyBytes<MidiRpcFsRawDeleteFileResponse> (state, {}, seq);
        case 0x21: return replyBytes<MidiRpcFsSampleRenameFileResponse> (state, {}, seq);
        case 0x25: return replyBytes<MidiRpcFsRawRenameFileResponse> (state, {}, seq);
        case 0x22: return replyBytes<MidiRpcFsSampleGetFileInfoFromPathV1Response> (state, {}, seq);
        case 0x26: return replyBytes<MidiRpcFsRawGetFileInfoFromPathV1Response> (state, {}, seq);
        case 0x28: return replyBytes<MidiRpcFsSampleGetFileInfoFromPathV2Response> (state, {}, seq);
        case 0x23: return replyBytes<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> (state, {}, seq);
        case 0x27: return replyBytes<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse> (state, {}, seq);
        case 0x29: return replyBytes<MidiRpcFsSampleMemoryCompactionResponse> (state, {}, seq);
        case 0x30: return replyBytes<MidiRpcFsSampleOpenFileForReadResponse> (state, {}, seq);
        case 0x33: return replyBytes<MidiRpcFsRawOpenFileForReadResponse> (state, {}, seq);
        case 0x36:
        case 0x37:
        {
            // Both read commands are parsed as the sample request, so that the refusal can name
            // the handle that was asked for.
            const MidiRpcFsSampleReadFileV2Request read (request);
            MidiRpcReadFileResponse::Data d;
            d.handle = read.handle;
            d.message = message;
            return request.id == 0x36 ? replyBytes<MidiRpcFsSampleReadFileV2Response> (state, d, seq)
                                      : replyBytes<MidiRpcFsRawReadFileV2Response> (state, d, seq);
        }
        case 0x40: return replyBytes<MidiRpcFsSampleOpenFileForWriteResponse> (state, {}, seq);
        case 0x43: return replyBytes<MidiRpcFsRawOpenFileForWriteResponse> (state, {}, seq);
        case 0x41: return replyBytes<MidiRpcFsSampleCloseFileWriterResponse> (state, {}, seq);
        case 0x44: return replyBytes<MidiRpcFsRawCloseFileWriterResponse> (state, {}, seq);
        case 0x46: return refusalBytes<MidiRpcFsSampleWriteFileV2Response> (state, message, seq);
        case 0x47: return refusalBytes<MidiRpcFsRawWriteFileV2Response> (state, message, seq);
        case 0x50: return replyBytes<MidiRpcOsUpgradeStartResponse> (state, { 1, message }, seq);
        case 0x51:
            // The refused chunk is not added, so the offset reported is the count of bytes
            // accepted so far, from which the sender can carry on.
            return replyBytes<MidiRpcOsUpgradeWriteResponse> (state, { static_cast<uint32_t> (state.osUpgrade.record().image.size()), 3, message }, seq);
        case 0x52: return replyBytes<MidiRpcOsUpgradeEndResponse> (state, { 1, message }, seq);
        case 0x53: return refusalBytes<MidiRpcDataListResponse> (state, message, seq);
        case 0x54: return refusalBytes<MidiRpcDataReadOpenResponse> (state, message, seq);
        case 0x55: return refusalBytes<MidiRpcDataReadPartialResponse> (state, message, seq);
        case 0x56: return refusalBytes<MidiRpcDataReadCloseResponse> (state, message, seq);
        case 0x57: return refusalBytes<MidiRpcDataWriteOpenResponse> (state, message, seq);
        case 0x58: return refusalBytes<MidiRpcDataWritePartialResponse> (state, message, seq);
        case 0x59: return refusalBytes<MidiRpcDataWriteCloseResponse> (state, message, seq);
        case 0x5A: return replyBytes<MidiRpcDataMoveResponse> (state, okOrMessage, seq);
        case 0x5B: return replyBytes<MidiRpcDataCopyResponse> (state, okOrMessage, seq);
        case 0x5C: return replyBytes<MidiRpcDataClearResponse> (state, okOrMessage, seq);
        case 0x5D: return replyBytes<MidiRpcDataSwapResponse> (state, okOrMessage, seq);
        case 0x5E: return replyBytes<MidiRpcDataRenameResponse> (state, okOrMessage, seq);
        default:
        {
            // An id without a case gets a bare five-byte answer: two bytes for the device's
            // number, stamped next, two taken from the start of the request, and the id with its
            // top bit set, 0x05 giving 0x85.
            std::vector<uint8_t> empty { 0, 0, request.data[0], request.data[1], static_cast<uint8_t> (request.id | 0x80) };
            stampDeviceSeqNr (state, empty);
            return empty;
        }
    }
}
} // namespace ferrin::testing
