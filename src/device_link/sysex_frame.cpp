#include "device_link/sysex_frame.h"

#include <algorithm>

#include "device_link/message_factory.h"
#include "device_link/seven_bit_codec.h"
#include "services/log.h"

namespace norvane
{
std::shared_ptr<MidiRpcMessage> createGenericRpcMessageFromSysex (const uint8_t* packed, int count)
{
    if (count < 5)
        return {};
    auto bytes = decodeSevenBitGroups (packed, count);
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
        SevenBitEncoderAdapterStream packer (stream, sysexPackChunkSize);
        packer.write (message.data.data(), static_cast<int> (message.data.size()));
        packer.flush();
    }
    stream.write (static_cast<uint8_t> (0xF7));
    stream.flush();
}

std::shared_ptr<MidiRpcMessage> receiveSysexFrame (const uint8_t* bytes, int size)
{
    if (size < 1 || bytes[0] != 0xF0)
        return {};

    constexpr int headerSize = static_cast<int> (sizeof (sysexFrameHeader));
    for (int i = 1; i < headerSize; ++i)
    {
        const int received = i < size ? bytes[i] : -1;
        if (received != sysexFrameHeader[i])
        {
            if (received < 0)
                ferrin::log::error ("Malformed package detected on byte {}. {} expected {}", i - 1, "nothing", sysexFrameHeader[i]);
            else
                ferrin::log::error ("Malformed package detected on byte {}. {} expected {}", i - 1, received, sysexFrameHeader[i]);
            return {};
        }
    }

    // The frame ends at its own F7 (packed bytes never have bit 7 set): a sender that pads short
    // frames with F0 F7 pairs may hand them over in the same MIDI message, and they are not payload.
    const auto* packedStart = bytes + headerSize;
    const auto* frameEnd = std::find (packedStart, bytes + size, uint8_t { 0xF7 });
    const int packedCount = frameEnd != bytes + size ? static_cast<int> (frameEnd - packedStart) : size - headerSize - 1;
    auto generic = createGenericRpcMessageFromSysex (packedStart, packedCount);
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
} // namespace norvane::midi_rpc
