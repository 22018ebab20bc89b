// What the operations put into their requests where they add or reorder values.

#include <algorithm>

#include <gtest/gtest.h>

#include "scripted_device.h"

using namespace device_api_tests;

namespace
{
// Cuts off the first five bytes, which the expectations here leave out, so that only the
// operation's own values are compared. The message must hold at least five bytes, or the start of
// the range lies beyond its end.
std::vector<uint8_t> payloadOf (const MidiRpcMessage& message)
{
    return { message.data.begin() + 5, message.data.end() };
}

// Puts the most significant byte first and always yields four bytes: 2048 is 0x00000800 and
// becomes 0, 0, 8, 0.
std::vector<uint8_t> bigEndian (uint32_t v)
{
    return { static_cast<uint8_t> (v >> 24), static_cast<uint8_t> (v >> 16), static_cast<uint8_t> (v >> 8), static_cast<uint8_t> (v) };
}

std::vector<uint8_t> concat (std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// Appends the terminating zero that ends a string in a request: "/a" becomes 0x2F, 0x61, 0, and an
// empty string a single 0.
std::vector<uint8_t> text (const std::string& s)
{
    std::vector<uint8_t> bytes (s.begin(), s.end());
    bytes.push_back (0);
    return bytes;
}
} // namespace

TEST (RequestContents, OperationsFillTheirRequestsAsTheDeviceExpects)
{
    using Playback = MidiRpcFsSampleAssignRequest::PlaybackMode;
    struct Case
    {
        const char* what;
        std::function<void (RpcDeviceIfc&)> call;
        uint8_t id;
        std::vector<uint8_t> payload;
    };
    // Arguments have different values wherever an order is checked, so a swap shows:
    // fsReadFileAsync (7, 1024, 512) must send 7, 512, 1024. Some expected values are not passed
    // by the call but added by the operation, such as the 2048 of dataReadOpen and the text
    // "sysex" of osUpgradeStart.
    const std::vector<Case> cases {
        { "dataList of a whole folder asks the range 0, 0", [] (RpcDeviceIfc& d) { (void) d.dataListAsync ("/projects"); }, 0x53,
          concat ({ text ("/projects"), bigEndian (0), bigEndian (0), { 0 } }) },
        { "dataList of one slot", [] (RpcDeviceIfc& d) { (void) d.dataListAsync ("/projects", 12, 13); }, 0x53,
          concat ({ text ("/projects"), bigEndian (12), bigEndian (13), { 0 } }) },
        { "dataReadOpen with the option", [] (RpcDeviceIfc& d) { (void) d.dataReadOpenAsync ("/projects/3", true); }, 0x54,
          concat ({ text ("/projects/3"), bigEndian (2048), { 1 } }) },
        { "dataReadOpen without the option", [] (RpcDeviceIfc& d) { (void) d.dataReadOpenAsync ("/projects/3", false); }, 0x54,
          concat ({ text ("/projects/3"), bigEndian (2048), { 0 } }) },
        { "osUpgradeStart names the SysEx format", [] (RpcDeviceIfc& d) { (void) d.osUpgradeStartAsync (70000, true); }, 0x50,
          concat ({ bigEndian (70000), text ("sysex"), { 1 } }) },
        { "fsListRam without arguments", [] (RpcDeviceIfc& d) { (void) d.fsListRamAsync(); }, 0x17, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { "fsAssign of two values clears both flags", [] (RpcDeviceIfc& d) { (void) d.fsAssignAsync (5, 9, Playback { 2 }); }, 0x19, { 2, 5, 0, 9, 0, 0, 2 } },
        { "fsReadFile sends the length before the offset", [] (RpcDeviceIfc& d) { (void) d.fsReadFileAsync (7, 1024, 512); }, 0x36,
          concat ({ bigEndian (7), bigEndian (512), bigEndian (1024) }) },
        { "fsRawReadFile likewise", [] (RpcDeviceIfc& d) { (void) d.fsRawReadFileAsync (7, 1024, 512); }, 0x37,
          concat ({ bigEndian (7), bigEndian (512), bigEndian (1024) }) },
        { "fsOpenFileWriter sends the size before the path", [] (RpcDeviceIfc& d) { (void) d.fsOpenFileWriterAsync ("/a.wav", 4096); }, 0x40,
          concat ({ bigEndian (4096), text ("/a.wav") }) },
        { "dataWriteOpen sends the size before the path", [] (RpcDeviceIfc& d) { (void) d.dataWriteOpenAsync ("/projects/3", 4096); }, 0x57,
          concat ({ bigEndian (4096), text ("/projects/3") }) },
        { "fsRenameFile sends the old path first", [] (RpcDeviceIfc& d) { (void) d.fsRenameFileAsync ("/a", "/b", {}); }, 0x21,
          concat ({ text ("/a"), text ("/b") }) },
        { "fsGetFileInfoFromHashAndSize sends the hash first", [] (RpcDeviceIfc& d) { (void) d.fsGetFileInfoFromHashAndSizeAsync (0xCAFE, 512); },
          0x23, concat ({ bigEndian (0xCAFE), bigEndian (512) }) },
        { "osUpgradeEnd", [] (RpcDeviceIfc& d) { (void) d.osUpgradeEndAsync (1); }, 0x52, { 1 } },
        { "storageSpace", [] (RpcDeviceIfc& d) { (void) d.storageSpaceAsync (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }); }, 0x05, { 1 } },
    };

    ScriptedDevice scripted;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scripted.worker->clearRequests();
        // The returned future is thrown away. The request is looked up right after the call
        // without waiting, so it must have reached the worker by the time the call returns.
        c.call (*scripted.device);
        const auto sent = scripted.worker->requests();
        // Has to end the test on a mismatch, because the next lines index the first request.
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0]->id, c.id);
        EXPECT_EQ (payloadOf (*sent[0]), c.payload);
    }
}

TEST (RequestContents, ChunkWritesCopyTheCallersBytesWithTheirChecksum)
{
    using WriteCall = std::function<void (RpcDeviceIfc&, const std::vector<uint8_t>&)>;
    // The lambdas give the four operations one signature. All write at 64 and pass a bare pointer
    // and a length, so nothing in the call itself keeps the buffer alive.
    const std::vector<std::pair<const char*, WriteCall>> writes {
        { "fsWriteFileAsync", [] (RpcDeviceIfc& d, const auto& b) { (void) d.fsWriteFileAsync (3, 64, b.data(), static_cast<uint32_t> (b.size())); } },
        { "fsRawWriteFileAsync", [] (RpcDeviceIfc& d, const auto& b) { (void) d.fsRawWriteFileAsync (3, 64, b.data(), static_cast<uint32_t> (b.size())); } },
        { "dataWriteWritePartialAsync",
          [] (RpcDeviceIfc& d, const auto& b) { (void) d.dataWriteWritePartialAsync (3, 64, b.data(), static_cast<uint32_t> (b.size())); } },
        { "osUpgradeWriteAsync", [] (RpcDeviceIfc& d, const auto& b) { (void) d.osUpgradeWriteAsync (64, b.data(), static_cast<uint32_t> (b.size())); } },
    };
    ScriptedDevice scripted;
    // Holding the requests leaves them pending while the caller's buffer changes, which is the
    // moment when a missing copy would matter.
    scripted.worker->setScript ([] (const MidiRpcMessage&) { return ferrin::testing::ScriptedWorker::Reaction { ferrin::testing::ScriptedWorker::Action::hold, {} }; });
    for (const auto& [name, write] : writes)
    {
        SCOPED_TRACE (name);
        scripted.worker->clearRequests();
        std::vector<uint8_t> buffer { 10, 20, 30, 40 };
        write (*scripted.device, buffer);
        const auto sentBefore = scripted.worker->requests().at (0)->data;
        // Overwrites the caller's bytes after the call has returned. A request that still referred
        // to this buffer would now carry 0xEE.
        std::fill (buffer.begin(), buffer.end(), 0xEE);

        const auto sent = scripted.worker->requests().at (0);
        EXPECT_EQ (sent->data, sentBefore);
        const std::vector<uint8_t> original { 10, 20, 30, 40 };
        const auto payload = payloadOf (*sent);
        // Guards the step back by four from the end in the next line.
        ASSERT_GE (payload.size(), 4u);
        // The written bytes close the payload in all four operations, whatever values come before
        // them.
        EXPECT_EQ (std::vector<uint8_t> (payload.end() - 4, payload.end()), original);
        // The values in front of the bytes differ between the operations, so the checksum is
        // searched for anywhere in the payload, most significant byte first, and not expected at a
        // fixed place.
        const auto crc = bigEndian (crc32Of (original));
        EXPECT_NE (std::search (payload.begin(), payload.end(), crc.begin(), crc.end()), payload.end()) << "the CRC-32 of the bytes travels along";
    }
    // Nothing in this test answers the held requests, so they are given up before the device goes.
    scripted.worker->dropHeld();
}
