// The factory, and its step in the SysEx receive path.

#include <algorithm>

#include "device_link/midi_output_stream.h"
#include "device_link/sysex_frame.h"
#include "message_test_support.h"
#include "testing/log_capture.h"

using namespace norvane;
using namespace ferrin::testing;

namespace
{
// Builds a raw message with a fixed five-byte header: sequence number 0x0005, answered sequence
// number 0xABCD, then the id. The payload starts at index 5, and tests below compare against these
// header values.
std::shared_ptr<MidiRpcMessage> generic (uint8_t id, const Bytes& payload = {})
{
    // Sized once: an insert after the header trips gcc 12's false -Warray-bounds.
    Bytes bytes (5 + payload.size());
    const Bytes head { 0x00, 0x05, 0xAB, 0xCD, id };
    std::copy (head.begin(), head.end(), bytes.begin());
    std::copy (payload.begin(), payload.end(), bytes.begin() + 5);
    return createGenericRpcMessage (bytes);
}

// Stands in for a MIDI port and keeps a copy of the bytes of each message, so they can be examined
// after the call that passed the message by reference has returned.
struct RecordingPort : midi_rpc::MidiOutputPort
{
    std::vector<Bytes> sent;
    void sendMessageNow (const juce::MidiMessage& m) override { sent.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize()); }
};

// Sends a message through the real output stream and returns the bytes a receiver would be given,
// so the tests cover encoding and decoding together.
Bytes asSysexFrame (const MidiRpcMessage& message)
{
    RecordingPort port;
    midi_rpc::MidiOutputStream stream (&port);
    midi_rpc::sendMessageAsSysex (stream, message);
    EXPECT_EQ (port.sent.size(), 1u);
    // The EXPECT above does not end the function, and an ASSERT cannot be used where a value is
    // returned, so this check keeps sent[0] from being read when nothing was sent.
    if (port.sent.empty())
        return {};
    // A short frame goes out followed by F0 F7 padding pairs; the receiving side gets each SysEx
    // message on its own, so the frame ends at its first F7.
    auto frame = port.sent[0];
    // Searching for the first 0xF7 works because SysEx data bytes stay below 0x80, so the value
    // cannot occur inside the payload. The added 1 keeps the 0xF7 itself.
    frame.resize (static_cast<size_t> (std::find (frame.begin(), frame.end(), 0xF7) - frame.begin()) + 1);
    return frame;
}
} // namespace

TEST (MessageFactory, ResponseAndRequestIdsSelectTheirClasses)
{
    // 0x90 is the request id 0x10 with the top bit set. The pointer cast gives null for any other
    // class, so it checks which class the factory chose, and the record check shows that the
    // payload was parsed as well.
    const auto listing = createConcreteRpcMessage (generic (0x90, { 0, 0, 0, 1, 0, 0, 0, 2, 0x00, 0x44, 'd', 0x00 }));
    const auto response = std::dynamic_pointer_cast<MidiRpcFsSampleReadDirResponse> (listing);
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (response->getData(), (std::vector<FsDirEntry> { { 1, 2, false, 0x44, "d" } }));

    const auto request = std::dynamic_pointer_cast<MidiRpcFsSampleReadDirRequest> (createConcreteRpcMessage (generic (0x10, text ("/x"))));
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->path, "/x");

    // The twins are different classes.
    EXPECT_EQ (std::dynamic_pointer_cast<MidiRpcFsRawReadDirResponse> (listing), nullptr);
    // The intermediate bases see their families.
    EXPECT_NE (std::dynamic_pointer_cast<MidiRpcReadFileRequest> (createConcreteRpcMessage (generic (0x37))), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<MidiRpcReadFileResponse> (createConcreteRpcMessage (generic (0xB6))), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<MidiRpcWriteFileRequest> (createConcreteRpcMessage (generic (0x46))), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<MidiRpcWriteFileResponse> (createConcreteRpcMessage (generic (0xC7))), nullptr);
    // The ids 0x32 and 0xC2 lie outside the two families, so these casts must give null.
    EXPECT_EQ (std::dynamic_pointer_cast<MidiRpcReadFileRequest> (createConcreteRpcMessage (generic (0x32))), nullptr);
    EXPECT_EQ (std::dynamic_pointer_cast<MidiRpcWriteFileResponse> (createConcreteRpcMessage (generic (0xC2))), nullptr);
}

TEST (MessageFactory, UnknownIdsPassAsTheVeryGenericMessage)
{
    for (const int id : { 0x00, 0x08, 0x0A, 0x1F, 0x2A, 0x39, 0x48, 0x60, 0x7F, 0x80, 0x88, 0xBF, 0xE0, 0xFF })
    {
        auto in = generic (static_cast<uint8_t> (id), { 1, 2, 3 });
        // The address is noted before the move, because the factory takes over the pointer and
        // leaves `in` empty. An unknown id must come back as the very same object, not as a copy.
        const auto* raw = in.get();
        const auto out = createConcreteRpcMessage (std::move (in));
        EXPECT_EQ (out.get(), raw) << id;
        const MidiRpcMessage& made = *out;
        // typeid on a reference yields the object's actual class, so a derived class would fail
        // here, while a cast to the base would accept it.
        EXPECT_EQ (typeid (made), typeid (MidiRpcMessage)) << id;
        // Position 5 is just behind the header, so a handler can still read the payload from its
        // start.
        EXPECT_EQ (out->readPos, 5);
    }
}

TEST (MessageFactory, EmptyInEmptyOut) { EXPECT_EQ (createConcreteRpcMessage (nullptr), nullptr); }

TEST (MessageFactory, EveryIdKeepsTheSequenceNumbersAndTheBytes)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int id = 0; id < 256; ++id)
    {
        const auto in = generic (static_cast<uint8_t> (id), { 0x01, 0x02 });
        // This is a copy of the bytes, so a change made by the factory to the message it was given
        // would show in the comparison below.
        const auto bytes = in->data;
        const auto out = createConcreteRpcMessage (in);
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->getSeqNr(), 0x0005) << id;
        EXPECT_EQ (out->getAnsweredSeqNr(), 0xABCD) << id;
        EXPECT_EQ (out->id, id);
        EXPECT_EQ (out->data, bytes);
        // The catalogue decides what to expect: a listed id must give a new object of the listed
        // class, any other id the input object itself.
        if (const auto* entry = findRpcCatalogueEntry (static_cast<uint8_t> (id)))
        {
            EXPECT_TRUE (entry->isInstance (*out)) << entry->className;
            EXPECT_NE (out, in);
        }
        else
            EXPECT_EQ (out, in);
    }
}

TEST (MessageFactory, FiveBytesWithId0xA3)
{
    // The message is the header alone, with no payload, and still becomes its class with every
    // field zero or empty.
    const auto out = std::dynamic_pointer_cast<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> (createConcreteRpcMessage (generic (0xA3)));
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->getData(), (MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data { 0, 0, 0, "" }));
}

TEST (SysexReceiveFactoryStep, FramesBecomeTheirConcreteClasses)
{
    // The capture has to exist before the first frame is received, or lines logged by that step
    // would be missed by the check at the end.
    ScopedLogCapture log;

    const MidiRpcDataListResponse::Data record { 1, "", 2, 3, { { "Song", false, 2, 1, 4096, 6, true, false } } };
    const MidiRpcDataListResponse sent (record, 0x0102);
    const auto frame = asSysexFrame (sent);
    const auto received = midi_rpc::receiveSysexFrame (frame.data(), static_cast<int> (frame.size()));
    const auto response = std::dynamic_pointer_cast<MidiRpcDataListResponse> (received);
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (response->getData(), record);
    EXPECT_EQ (response->getAnsweredSeqNr(), 0x0102);
    // The sequence number was assigned when `sent` was built, so it is compared with that object
    // and not with a constant.
    EXPECT_EQ (response->getSeqNr(), sent.getSeqNr());

    const MidiRpcFsRawWriteFileV2Request request (9, 16, "abc", 3);
    const auto requestFrame = asSysexFrame (request);
    const auto parsedRequest = std::dynamic_pointer_cast<MidiRpcFsRawWriteFileV2Request> (
        midi_rpc::receiveSysexFrame (requestFrame.data(), static_cast<int> (requestFrame.size())));
    ASSERT_NE (parsedRequest, nullptr);
    EXPECT_EQ (parsedRequest->fields(), request.fields());

    EXPECT_TRUE (log.sink().lines().empty());
}

TEST (SysexReceiveFactoryStep, UnknownIdArrivesAsGenericAndNothingIsLogged)
{
    ScopedLogCapture log;
    MidiRpcMessage unknown (0xE0);
    unknown.writeUInt8 (0x42);
    const auto frame = asSysexFrame (unknown);
    const auto received = midi_rpc::receiveSysexFrame (frame.data(), static_cast<int> (frame.size()));
    ASSERT_NE (received, nullptr);
    const MidiRpcMessage& made = *received;
    EXPECT_EQ (typeid (made), typeid (MidiRpcMessage));
    // The comparison covers header and payload, so the unknown message must survive the SysEx
    // encoding byte for byte.
    EXPECT_EQ (received->data, unknown.data);
    // The factory returns something for every message it is given, so the receive path's
    // "Could not create concreteRpcMsg." line is never reached from a well-formed frame.
    EXPECT_EQ (log.count ("Could not create concreteRpcMsg."), 0);
    EXPECT_TRUE (log.sink().lines().empty());
}

TEST (SysexReceiveFactoryStep, MalformedPayloadStillYieldsItsClass)
{
    // A ping reply whose count claims 200 commands in a 1-byte payload.
    MidiRpcMessage reply (0x81);
    reply.writeUInt8 (0x07);
    reply.writeUInt8 (200);
    const auto frame = asSysexFrame (reply);
    const auto ping = std::dynamic_pointer_cast<MidiRpcPingResponse> (midi_rpc::receiveSysexFrame (frame.data(), static_cast<int> (frame.size())));
    ASSERT_NE (ping, nullptr);
    // No command bytes follow the count, so all 200 elements are read past the end. The bad count
    // costs neither the class nor the device id read before it.
    EXPECT_EQ (ping->getData().supportedCommands.size(), 200u);
    EXPECT_EQ (ping->getData().deviceId, 7);
}
