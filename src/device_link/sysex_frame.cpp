/*
 * Writes a message as one SysEx frame and turns received MIDI bytes back into messages. Receiving
 * runs in stages: receiveSysexFrames finds the leading F0 and takes out real-time bytes,
 * receiveFramesIn cuts the rest into pieces, and decodeOneFrame checks the header, unpacks the
 * payload and passes it to the factory. A bad piece is logged and counted, and the scan goes on at
 * the next F0. Nothing is kept between calls, so a frame split over two buffers is not joined.
 */
#include "device_link/sysex_frame.h"

#include <algorithm>
#include <iterator>

#include "base/log.h"
#include "device_link/message_factory.h"
#include "device_link/seven_bit_codec.h"

namespace norvane
{
std::shared_ptr<MidiRpcMessage> createGenericRpcMessageFromSysex (const uint8_t* packed, int count)
{
    if (count < 5)
        return {};
    auto bytes = decodeSevenBitGroups (packed, count);
    // The packed count alone does not settle it: 5 packed bytes are one top-bits byte and 4 of
    // payload, so 6 is the least that passes.
    if (bytes.size() < 5)
        return {};
    return std::make_shared<MidiRpcMessage> (bytes);
}
} // namespace norvane

namespace norvane::midi_rpc
{
void sendMessageAsSysex (MidiOutputStream& stream, const MidiRpcMessage& message)
{
    stream.write (sysexFrameHeader, sizeof (sysexFrameHeader));
    {
        // The chunk size is a multiple of 7, so no short group arises before the end and the
        // chunks decode as one run: 1000 bytes go out as 896 (1024 packed) and 104 (119 packed).
        // The last chunk must be flushed before F7 is written.
        SevenBitEncoderAdapterStream packer (stream, sysexPackChunkSize);
        packer.write (message.data.data(), static_cast<int> (message.data.size()));
        packer.flush();
    }
    stream.write (static_cast<uint8_t> (0xF7));
    stream.flush();
}

namespace
{
constexpr uint8_t sysexStart = 0xF0;
constexpr uint8_t sysexEnd = 0xF7;

// These are status bytes too, so they must be gone before receiveFramesIn looks for the status
// byte that ends a frame.
bool isRealTimeByte (uint8_t b) { return b >= 0xF8; }
bool isStatusByte (uint8_t b) { return (b & 0x80) != 0; }

// One frame from its F0 to its F7, both included: header check, unpacking and the factory.
std::shared_ptr<MidiRpcMessage> decodeOneFrame (const uint8_t* frame, int size)
{
    constexpr int headerSize = static_cast<int> (sizeof (sysexFrameHeader));
    // Starts at 1 because the caller cuts each piece at its F0. A frame that ends inside the
    // header fails on its own F7: F0 00 21 F7 is reported at byte 2, counted from after the F0.
    for (int i = 1; i < headerSize; ++i)
    {
        const int received = i < size ? frame[i] : -1;
        if (received != sysexFrameHeader[i])
        {
            if (received < 0)
                ferrin::log::error ("Malformed package detected on byte {}. {} expected {}", i - 1, "nothing", sysexFrameHeader[i]);
            else
                ferrin::log::error ("Malformed package detected on byte {}. {} expected {}", i - 1, received, sysexFrameHeader[i]);
            return {};
        }
    }

    auto generic = createGenericRpcMessageFromSysex (frame + headerSize, size - headerSize - 1);
    if (generic == nullptr)
    {
        ferrin::log::error ("Could not create genericRpcMessage.");
        return {};
    }

    auto concrete = createConcreteRpcMessage (std::move (generic));
    if (concrete == nullptr)
    {
        ferrin::log::error ("Could not create concreteRpcMsg.");
        return {};
    }
    return concrete;
}

// Splits the bytes (real-time bytes already out) at each frame's F7 and decodes the pieces.
void receiveFramesIn (const uint8_t* bytes, int size, ReceivedSysex& result)
{
    int pos = 0;
    while (pos < size)
    {
        if (bytes[pos] != sysexStart)
        {
            // Data outside any frame: what a cut frame left; skip to the next frame.
            const auto* next = std::find (bytes + pos, bytes + size, sysexStart);
            ferrin::log::error ("Dropped {} bytes received outside a SysEx frame", next - (bytes + pos));
            ++result.dropped;
            pos = static_cast<int> (next - bytes);
            continue;
        }

        // Stops at any status byte, not just F7, so a frame that lost its end cannot swallow the
        // next one. With no status byte left, end equals size.
        const auto* status = std::find_if (bytes + pos + 1, bytes + size, isStatusByte);
        const int end = static_cast<int> (status - bytes);
        // The length up to the status byte leaves that byte out, so a frame of exactly
        // maxSysexFrameBytes gives one less here and passes.
        if (end - pos >= maxSysexFrameBytes)
        {
            ferrin::log::error ("Dropped a SysEx message of {} bytes or more, longer than the largest frame ({} bytes)",
                                end - pos + (end < size ? 1 : 0), maxSysexFrameBytes);
            ++result.dropped;
            // Searches from end itself, since the byte that stopped the scan may be the F0 of the
            // next frame.
            pos = static_cast<int> (std::find (bytes + end, bytes + size, sysexStart) - bytes);
            continue;
        }
        if (end == size)
        {
            ferrin::log::error ("Dropped a SysEx frame of {} bytes without its end (F7)", size - pos);
            ++result.dropped;
            return;
        }
        if (bytes[end] != sysexEnd)
        {
            ferrin::log::error ("Dropped a SysEx frame holding the status byte {} at byte {}", bytes[end], end - pos);
            ++result.dropped;
            // The rest up to the next frame belongs to the broken one.
            pos = static_cast<int> (std::find (bytes + end, bytes + size, sysexStart) - bytes);
            continue;
        }

        // An F0 F7 pair is the padding of a short frame, not a frame.
        if (end > pos + 1)
        {
            if (auto message = decodeOneFrame (bytes + pos, end + 1 - pos))
                result.messages.push_back (std::move (message));
            else
                ++result.dropped;
        }
        pos = end + 1;
    }
}
} // namespace

ReceivedSysex receiveSysexFrames (const uint8_t* bytes, int size)
{
    ReceivedSysex result;
    if (bytes == nullptr || size < 1)
        return result;

    // A clock byte ahead of the F0 must not hide the frame. A buffer of real-time bytes alone ends
    // at the first test below, before first is dereferenced.
    const auto* first = std::find_if_not (bytes, bytes + size, isRealTimeByte);
    if (first == bytes + size || *first != sysexStart)
        return result; // not SysEx: other MIDI traffic, ignored without a word

    if (std::none_of (first, bytes + size, isRealTimeByte))
    {
        receiveFramesIn (first, static_cast<int> (bytes + size - first), result);
        return result;
    }
    // Copying is needed only when a real-time byte sits among the data: F0 00 F8 21 becomes F0 00
    // 21, which can then be scanned as one run.
    std::vector<uint8_t> withoutRealTime;
    withoutRealTime.reserve (static_cast<size_t> (bytes + size - first));
    std::copy_if (first, bytes + size, std::back_inserter (withoutRealTime), [] (uint8_t b) { return ! isRealTimeByte (b); });
    receiveFramesIn (withoutRealTime.data(), static_cast<int> (withoutRealTime.size()), result);
    return result;
}

std::shared_ptr<MidiRpcMessage> receiveSysexFrame (const uint8_t* bytes, int size)
{
    auto received = receiveSysexFrames (bytes, size);
    // Padding pairs count as neither message nor drop, so a frame followed by F0 F7 is still
    // accepted, while two good frames give nothing.
    if (received.messages.size() != 1 || received.dropped != 0)
        return {};
    return std::move (received.messages.front());
}
} // namespace norvane::midi_rpc
