// What the simulated device does with its state, request by request (no front end).

#include "device_api/query_keys.h"
#include "device_api/streaming_file_hash.h"
#include "jobs/device_payload.h"
#include "simulator_test_support.h"
#include "testing/device_simulator/slot_content_name.h"

using namespace simulator_test;
using namespace norvane;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::HandleKind;
using ferrin::testing::OpenHandle;
using ferrin::testing::OsUpgradeRecord;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;

namespace
{
// Byte i is the low eight bits of i * 31 + seed * 7 + i / 256: with seed 1 the bytes start 7, 38,
// 69. The last term keeps the pattern from repeating every 256 bytes (byte 0 is 7, byte 256 is 8),
// so a chunk stored 256 bytes off would show.
Bytes pattern (size_t n, int seed = 1)
{
    Bytes b (n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t> (i * 31 + static_cast<size_t> (seed) * 7 + (i >> 8));
    return b;
}

constexpr uint16_t readWrite = SimulatedSlot::readable | SimulatedSlot::writable;
} // namespace

TEST (SimulatedFileSystems, ListingsCarryTheContentHashOfTheStoredBytes)
{
    DeviceSimulator sim;
    const auto bytes = pattern (3000);
    // The folder /Kits comes into being with the file; the root listing below relies on it.
    sim.putSampleFile ("/Kits/kick.wav", bytes);
    sim.putRawFile ("/x.bin", { 1 });

    const auto entries = ask<MidiRpcFsSampleReadDirResponse> (sim, MidiRpcFsSampleReadDirRequest ("/Kits"));
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "kick.wav");
    EXPECT_EQ (entries[0].size, 3000u);
    EXPECT_EQ (entries[0].hash, midi_rpc::StreamingFileHash (bytes).getValue());
    EXPECT_NE (entries[0].type, 0x44);

    // A listing goes one level deep: the root shows Kits, not kick.wav inside it, and not the raw
    // file system's x.bin.
    const auto root = ask<MidiRpcFsSampleReadDirResponse> (sim, MidiRpcFsSampleReadDirRequest ("/"));
    ASSERT_EQ (root.size(), 1u);
    EXPECT_EQ (root[0].type, 0x44);
    EXPECT_EQ (root[0].name, "Kits");

    // The two file systems are apart, but a hash means the same in both.
    EXPECT_EQ (ask<MidiRpcFsRawReadDirResponse> (sim, MidiRpcFsRawReadDirRequest ("/")).size(), 1u);
    // The lookup takes hash and size together and gives back the full path. The same pair finds
    // nothing in the raw file system, whose one file holds other bytes.
    const auto found = ask<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> (sim, MidiRpcFsSampleGetFileInfoFromHashAndSizeRequest (entries[0].hash, 3000));
    EXPECT_EQ (found.ok, 1);
    EXPECT_EQ (found.path, "/Kits/kick.wav");
    EXPECT_EQ (ask<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse> (sim, MidiRpcFsRawGetFileInfoFromHashAndSizeRequest (entries[0].hash, 3000)).ok, 0);
}

// A listing's name field holds 255 bytes: a longer name is listed cut to them as one entry, never as
// a second entry made of its rest (the system reads the bytes after the 255th as the next entry).
TEST (SimulatedFileSystems, ALongNameIsListedAsOneEntry)
{
    const std::string longName (300, 'n'), cut (255, 'n');
    DeviceSimulator sim;
    sim.putSampleFile ("/s/" + longName, { 1 });
    // The raw entry is put in the listing with its fields given directly, before its folder is
    // added, and is still listed once.
    sim.addListedRawEntry ("/r", { 0, 7, false, 'F', longName });
    sim.addRawFolder ("/r");
    sim.setSlot ("/projects", 1, { "x", { 1 }, readWrite, true });
    // The rename to 300 characters succeeds; the shortening to 255 is seen in the listing.
    ASSERT_EQ (ask<MidiRpcDataRenameResponse> (sim, MidiRpcDataRenameRequest ("/projects/1", longName)).ok, 1);

    const auto sample = ask<MidiRpcFsSampleReadDirResponse> (sim, MidiRpcFsSampleReadDirRequest ("/s"));
    ASSERT_EQ (sample.size(), 1u);
    EXPECT_EQ (sample[0].name, cut);
    EXPECT_EQ (sample[0].size, 1u);
    const auto raw = ask<MidiRpcFsRawReadDirResponse> (sim, MidiRpcFsRawReadDirRequest ("/r"));
    ASSERT_EQ (raw.size(), 1u);
    EXPECT_EQ (raw[0].name, cut);
    const auto slots = ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/projects", 1, 3));
    ASSERT_EQ (slots.entries.size(), 2u);
    EXPECT_EQ (slots.entries[0].name, cut);
    // The range 1 to 3 takes in slots 1 and 2. Slot 2 being read right shows that the parser stood
    // at the start of the second entry after the cut name.
    EXPECT_EQ (slots.entries[1].slot, 2);
}

// Every case runs against a newly built tree: files /A/f and /top, folders /A, /A/B and /E. The
// cases can therefore be reordered or extended without affecting each other.
TEST (SimulatedFileSystems, FolderAndFileOperationsFollowTheTree)
{
    struct Case
    {
        const char* name;
        std::function<uint8_t (DeviceSimulator&)> run;
        uint8_t ok;
        std::function<bool (DeviceSimulator&)> after;
    };
    // The paths are captured by value because the returned lambda outlives the call that made it.
    auto createDir = [] (std::string p) { return [p] (DeviceSimulator& s) { return ask<MidiRpcFsSampleCreateDirResponse> (s, MidiRpcFsSampleCreateDirRequest (p)).ok; }; };
    auto deleteDir = [] (std::string p) { return [p] (DeviceSimulator& s) { return ask<MidiRpcFsSampleDeleteDirResponse> (s, MidiRpcFsSampleDeleteDirRequest (p)).ok; }; };
    auto deleteFile = [] (std::string p) { return [p] (DeviceSimulator& s) { return ask<MidiRpcFsSampleDeleteFileResponse> (s, MidiRpcFsSampleDeleteFileRequest (p)).ok; }; };
    auto rename = [] (std::string a, std::string b) {
        return [a, b] (DeviceSimulator& s) { return ask<MidiRpcFsSampleRenameFileResponse> (s, MidiRpcFsSampleRenameFileRequest (a, b)).ok; };
    };
    // Creating does not make missing parents, and deleting a folder works only when it is empty. A
    // rename carries a folder's content along (/A/f becomes /E/A/f) but does not replace an
    // existing target: /top still holds 9.
    const std::vector<Case> cases {
        { "create in an existing folder", createDir ("/A/new"), 1, [] (DeviceSimulator& s) { return s.isSampleFolder ("/A/new"); } },
        { "create where the parent is missing", createDir ("/nope/new"), 0, [] (DeviceSimulator& s) { return ! s.isSampleFolder ("/nope"); } },
        { "create what exists", createDir ("/A"), 0, {} },
        { "create with a malformed path", createDir ("A//b"), 0, {} },
        { "delete a folder that is not empty", deleteDir ("/A"), 0, [] (DeviceSimulator& s) { return s.isSampleFolder ("/A"); } },
        { "delete an empty folder", deleteDir ("/E"), 1, [] (DeviceSimulator& s) { return ! s.isSampleFolder ("/E"); } },
        { "delete the root", deleteDir ("/"), 0, {} },
        { "delete a file", deleteFile ("/A/f"), 1, [] (DeviceSimulator& s) { return ! s.sampleFile ("/A/f"); } },
        { "delete a missing file", deleteFile ("/A/g"), 0, {} },
        { "rename a file", rename ("/A/f", "/E/f2"), 1, [] (DeviceSimulator& s) { return s.sampleFile ("/E/f2") == Bytes { 1, 2 } && ! s.sampleFile ("/A/f"); } },
        { "rename onto an existing file", rename ("/A/f", "/top"), 0, [] (DeviceSimulator& s) { return s.sampleFile ("/top") == Bytes { 9 }; } },
        { "rename a folder with its content", rename ("/A", "/E/A"), 1, [] (DeviceSimulator& s) { return s.sampleFile ("/E/A/f") == Bytes { 1, 2 }; } },
        { "rename a folder into itself", rename ("/A", "/A/B/C"), 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceSimulator sim;
        sim.putSampleFile ("/A/f", { 1, 2 });
        // Makes /A/B an existing parent, so the rename of /A to /A/B/C is refused for a target
        // below its own source and not for a missing parent.
        sim.addSampleFolder ("/A/B");
        sim.addSampleFolder ("/E");
        sim.putSampleFile ("/top", { 9 });
        EXPECT_EQ (c.run (sim), c.ok);
        if (c.after)
            EXPECT_TRUE (c.after (sim));
    }
}

// Three writers take the same path in turn: one closed with the wrong size, one left short, one
// complete. Only the last stores a file, and each close, refused or not, ends its handle.
TEST (SimulatedFileSystems, WritersStoreAFileOnlyWhenItArrivedWhole)
{
    SimulatorConfig config;
    // The first request asks for one byte more than this, 10001, so it is refused before any data
    // is sent.
    config.storageCapacity = 10000;
    DeviceSimulator sim (config);
    const auto bytes = pattern (5000);

    // Larger than the free space: refused at open.
    EXPECT_EQ (ask<MidiRpcFsRawOpenFileForWriteResponse> (sim, MidiRpcFsRawOpenFileForWriteRequest ("/big", 10001)).ok, 0);

    const auto writer = ask<MidiRpcFsRawOpenFileForWriteResponse> (sim, MidiRpcFsRawOpenFileForWriteRequest ("/f", 5000)).handle;
    // Called on the spot, so that reader can be const. /r is opened after the writer and stays
    // open to the end, where it is the one handle left.
    const auto reader = [&] {
        sim.putRawFile ("/r", { 1, 2, 3 });
        return ask<MidiRpcFsRawOpenFileForReadResponse> (sim, MidiRpcFsRawOpenFileForReadRequest ("/r")).handle;
    }();
    // A writer is listed with its announced size, 5000, though nothing has arrived yet; a reader
    // with the size of its file.
    EXPECT_EQ (sim.openHandles(), (std::vector<OpenHandle> { { writer, HandleKind::rawWriter, "/f", 5000 }, { reader, HandleKind::rawReader, "/r", 3 } }));
    // A file with an open handle stays where it is.
    EXPECT_EQ (ask<MidiRpcFsRawDeleteFileResponse> (sim, MidiRpcFsRawDeleteFileRequest ("/r")).ok, 0);
    // Handles are per file system.
    EXPECT_EQ (ask<MidiRpcFsSampleWriteFileV2Response> (sim, MidiRpcFsSampleWriteFileV2Request (writer, 0, bytes.data(), 10u)).message, "Invalid handle");

    // Out of order, and one chunk past the announced size.
    EXPECT_EQ (ask<MidiRpcFsRawWriteFileV2Response> (sim, MidiRpcFsRawWriteFileV2Request (writer, 3000, bytes.data() + 3000, 2000u)).ok, 1);
    // 4000 + 2000 = 6000 is past 5000. The refused chunk does not end the writer: the next one is
    // accepted.
    EXPECT_EQ (ask<MidiRpcFsRawWriteFileV2Response> (sim, MidiRpcFsRawWriteFileV2Request (writer, 4000, bytes.data(), 2000u)).message,
               "Write beyond the announced size");
    // Bytes 0 to 2999 join 3000 to 4999, so all 5000 are in and the close below fails for its size
    // argument alone.
    EXPECT_EQ (ask<MidiRpcFsRawWriteFileV2Response> (sim, MidiRpcFsRawWriteFileV2Request (writer, 0, bytes.data(), 3000u)).ok, 1);
    // Closing with another size keeps nothing.
    EXPECT_EQ (ask<MidiRpcFsRawCloseFileWriterResponse> (sim, MidiRpcFsRawCloseFileWriterRequest (writer, 4999)).ok, 0);
    EXPECT_FALSE (sim.rawFile ("/f"));

    const auto again = ask<MidiRpcFsRawOpenFileForWriteResponse> (sim, MidiRpcFsRawOpenFileForWriteRequest ("/f", 5000)).handle;
    // Here the size given at close matches the announced one, and the 1000 bytes that never came
    // are what makes it fail.
    EXPECT_EQ (ask<MidiRpcFsRawWriteFileV2Response> (sim, MidiRpcFsRawWriteFileV2Request (again, 0, bytes.data(), 4000u)).ok, 1);
    // A short file is not stored either.
    EXPECT_EQ (ask<MidiRpcFsRawCloseFileWriterResponse> (sim, MidiRpcFsRawCloseFileWriterRequest (again, 5000)).ok, 0);
    EXPECT_FALSE (sim.rawFile ("/f"));

    const auto whole = ask<MidiRpcFsRawOpenFileForWriteResponse> (sim, MidiRpcFsRawOpenFileForWriteRequest ("/f", 5000)).handle;
    EXPECT_EQ (ask<MidiRpcFsRawWriteFileV2Response> (sim, MidiRpcFsRawWriteFileV2Request (whole, 0, bytes.data(), 5000u)).ok, 1);
    EXPECT_EQ (ask<MidiRpcFsRawCloseFileWriterResponse> (sim, MidiRpcFsRawCloseFileWriterRequest (whole, 5000)).ok, 1);
    EXPECT_EQ (sim.rawFile ("/f"), bytes);
    // 5000 bytes of /f and 3 of /r; the abandoned writers left nothing behind. Free space is 10000
    // - 5003 = 4997.
    EXPECT_EQ (sim.bytesStored(), 5003u);
    const auto space = ask<MidiRpcStorageSpaceResponse> (sim, MidiRpcStorageSpaceRequest (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }));
    EXPECT_EQ (space.freeBytes, 10000u - 5003u);
    EXPECT_EQ (sim.openHandles().size(), 1u); // the reader
}

// A benchmark drops what arrives to measure the sender alone; the device still tells a short
// file from a whole one.
TEST (SimulatedFileSystems, AWriterThatDropsTheContentStillStoresOnlyWholeFiles)
{
    SimulatorConfig config;
    config.keepsWrittenFileContent = false;
    DeviceSimulator sim (config);
    const auto bytes = pattern (5000);

    const auto shortOne = ask<MidiRpcFsSampleOpenFileForWriteResponse> (sim, MidiRpcFsSampleOpenFileForWriteRequest ("/f", 5000)).handle;
    EXPECT_EQ (ask<MidiRpcFsSampleWriteFileV2Response> (sim, MidiRpcFsSampleWriteFileV2Request (shortOne, 0, bytes.data(), 4000u)).ok, 1);
    EXPECT_EQ (ask<MidiRpcFsSampleCloseFileWriterResponse> (sim, MidiRpcFsSampleCloseFileWriterRequest (shortOne, 5000)).ok, 0);
    EXPECT_FALSE (sim.sampleFile ("/f"));

    const auto whole = ask<MidiRpcFsSampleOpenFileForWriteResponse> (sim, MidiRpcFsSampleOpenFileForWriteRequest ("/f", 5000)).handle;
    // The chunks arrive in reverse, 1000 to 4999 and then 0 to 999, so completeness cannot be
    // judged from where the last chunk ends.
    EXPECT_EQ (ask<MidiRpcFsSampleWriteFileV2Response> (sim, MidiRpcFsSampleWriteFileV2Request (whole, 1000, bytes.data() + 1000, 4000u)).ok, 1);
    EXPECT_EQ (ask<MidiRpcFsSampleWriteFileV2Response> (sim, MidiRpcFsSampleWriteFileV2Request (whole, 0, bytes.data(), 1000u)).ok, 1);
    EXPECT_EQ (ask<MidiRpcFsSampleCloseFileWriterResponse> (sim, MidiRpcFsSampleCloseFileWriterRequest (whole, 5000)).ok, 1);
    // An empty file is not the same as no file: after the short write above there was none, while
    // here the comparison with Bytes() fails if nothing was stored.
    EXPECT_EQ (sim.sampleFile ("/f"), Bytes());
}

TEST (SimulatedFileSystems, ReadersServeChunksWithinTheDevicesLimit)
{
    SimulatorConfig config;
    // The limit is inclusive: 1000 bytes are served, 1001 are refused outright and not shortened.
    config.fileChunkSizeMax = 1000;
    DeviceSimulator sim (config);
    const auto bytes = pattern (2500);
    sim.putSampleFile ("/s", bytes);
    const auto open = ask<MidiRpcFsSampleOpenFileForReadResponse> (sim, MidiRpcFsSampleOpenFileForReadRequest ("/s"));
    ASSERT_EQ (open.status, 1);
    EXPECT_EQ (open.size, 2500u);

    EXPECT_EQ (ask<MidiRpcFsSampleReadFileV2Response> (sim, MidiRpcFsSampleReadFileV2Request (open.handle, 1001, 0)).message, "Chunk too large");
    // Only 2500 - 2000 = 500 bytes are left, so a read that runs over the end succeeds with fewer.
    // An offset past the end, 2501, is an error instead.
    const auto tail = ask<MidiRpcFsSampleReadFileV2Response> (sim, MidiRpcFsSampleReadFileV2Request (open.handle, 1000, 2000));
    EXPECT_EQ (tail.ok, 1);
    EXPECT_EQ (tail.size, 500);
    EXPECT_EQ (tail.offset, 2000u);
    EXPECT_EQ (tail.data, Bytes (bytes.begin() + 2000, bytes.end()));
    EXPECT_EQ (tail.crc, crc32Of (tail.data));
    EXPECT_EQ (ask<MidiRpcFsSampleReadFileV2Response> (sim, MidiRpcFsSampleReadFileV2Request (open.handle, 10, 2501)).ok, 0);

    ask<MidiRpcFsSampleCloseFileReaderResponse> (sim, MidiRpcFsSampleCloseFileReaderRequest (open.handle));
    EXPECT_TRUE (sim.openHandles().empty());
    EXPECT_EQ (ask<MidiRpcFsSampleReadFileV2Response> (sim, MidiRpcFsSampleReadFileV2Request (open.handle, 10, 0)).message, "Invalid handle");
}

TEST (SimulatedDataStore, SlotsAreWrittenAndReadInCheckedChunks)
{
    DeviceSimulator sim;
    const auto content = pattern (5000, 3);
    const auto writer = ask<MidiRpcDataWriteOpenResponse> (sim, MidiRpcDataWriteOpenRequest ("/soundbanks/B/3", 5000));
    ASSERT_EQ (writer.ok, 1);
    // Chunks carry an index and no offset: the device puts them together in index order, and from
    // only picks the bytes to send.
    auto part = [&] (uint32_t index, size_t from, size_t n) {
        return ask<MidiRpcDataWritePartialResponse> (sim, MidiRpcDataWritePartialRequest (writer.handle, index, content.data() + from, static_cast<uint32_t> (n)));
    };
    EXPECT_EQ (part (0, 0, 3000).ok, 1);
    // Index 1 is due, so 2 is refused; the writer stays open and keeps chunk 0.
    EXPECT_EQ (part (2, 3000, 2000).message, "Unexpected chunk index");
    // If the resend were appended, 8000 bytes would have arrived in the end and the close would
    // fail.
    EXPECT_EQ (part (0, 0, 3000).ok, 1); // a resend replaces chunk 0
    EXPECT_EQ (part (1, 3000, 2000).ok, 1);
    // The second argument is no chunk count: it is 1 here after two chunks and 1 after the hundred
    // of the request log test.
    EXPECT_EQ (ask<MidiRpcDataWriteCloseResponse> (sim, MidiRpcDataWriteCloseRequest (writer.handle, 1)).ok, 1);
    const auto slot = sim.slot ("/soundbanks/B/3");
    ASSERT_TRUE (slot);
    EXPECT_EQ (slot->content, content);
    EXPECT_TRUE (slot->inUse);

    const auto listed = ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/soundbanks/B", 3, 4));
    ASSERT_EQ (listed.entries.size(), 1u);
    EXPECT_EQ (listed.entries[0].slot, 3);
    EXPECT_EQ (listed.entries[0].size, 5000);
    EXPECT_TRUE (listed.entries[0].inUse);
    EXPECT_EQ (listed.entries[0].flags, readWrite);

    // Chunks of 2048 split the 5000 bytes into 2048, 2048 and 904; the last flag is set on the
    // third, index 2.
    const auto reader = ask<MidiRpcDataReadOpenResponse> (sim, MidiRpcDataReadOpenRequest ("/soundbanks/B/3", 2048, true));
    ASSERT_EQ (reader.ok, 1);
    EXPECT_EQ (reader.size, 5000u);
    Bytes readBack;
    std::vector<bool> lastFlags;
    for (uint32_t index = 0; index < 3; ++index)
    {
        const auto chunk = ask<MidiRpcDataReadPartialResponse> (sim, MidiRpcDataReadPartialRequest (reader.handle, index));
        EXPECT_EQ (chunk.crc, crc32Of (chunk.data));
        EXPECT_EQ (chunk.length, chunk.data.size());
        readBack.insert (readBack.end(), chunk.data.begin(), chunk.data.end());
        lastFlags.push_back (chunk.last);
    }
    EXPECT_EQ (readBack, content);
    EXPECT_EQ (lastFlags, (std::vector<bool> { false, false, true }));
    // Index 3 is past the last chunk. The failed read leaves the reader open, and its close still
    // reports the whole size.
    EXPECT_EQ (ask<MidiRpcDataReadPartialResponse> (sim, MidiRpcDataReadPartialRequest (reader.handle, 3)).ok, 0);
    EXPECT_EQ (ask<MidiRpcDataReadCloseResponse> (sim, MidiRpcDataReadCloseRequest (reader.handle)).size, 5000u);
    EXPECT_TRUE (sim.openHandles().empty());
}

TEST (SimulatedDataStore, ADataWriteThatFallsShortChangesNothing)
{
    DeviceSimulator sim;
    sim.setSlot ("/projects", 1, { "Old", { 1, 2, 3 }, readWrite, true });
    // Announces ten bytes, of which four arrive. The slot is held from here to the close, so a
    // second writer is turned away.
    const auto writer = ask<MidiRpcDataWriteOpenResponse> (sim, MidiRpcDataWriteOpenRequest ("/projects/1", 10));
    const Bytes four { 4, 4, 4, 4 };
    EXPECT_EQ (ask<MidiRpcDataWritePartialResponse> (sim, MidiRpcDataWritePartialRequest (writer.handle, 0, four.data(), 4u)).ok, 1);
    EXPECT_EQ (ask<MidiRpcDataWriteOpenResponse> (sim, MidiRpcDataWriteOpenRequest ("/projects/1", 10)).message, "Slot is busy");
    const auto closed = ask<MidiRpcDataWriteCloseResponse> (sim, MidiRpcDataWriteCloseRequest (writer.handle, 1));
    EXPECT_EQ (closed.ok, 0);
    EXPECT_EQ (closed.message, "Size mismatch");
    // Written bytes reach the slot only at a successful close, so the old content is still whole.
    EXPECT_EQ (sim.slot ("/projects/1")->content, (Bytes { 1, 2, 3 }));
}

// A written slot carries the name that its content carries, as a device reads it from a project, a
// sound or a sample; content that carries none leaves it nameless, whatever the slot was called.
TEST (SimulatedDataStore, AWrittenSlotIsNamedFromWhatWasWritten)
{
    // Builds a sample block of 68 bytes: the mark SAMP at 0, a 2 at 11 and the name from 12, the
    // rest zero. The name is copied without a length check and must fit; 16 characters take up
    // bytes 12 to 27.
    auto sampleBlock = [] (const Bytes& name) {
        Bytes block (64 + 4, 0);
        block[0] = 'S', block[1] = 'A', block[2] = 'M', block[3] = 'P', block[11] = 2;
        std::copy (name.begin(), name.end(), block.begin() + 12);
        return block;
    };
    const Bytes sixteen (16, 'X');
    // Kept in a variable because the cut below takes two iterators, which must come from the same
    // vector; it needs at least 40 bytes.
    const auto cutShort = buildDevicePayload (sampleBlock ({ 'S' }));
    // The name record is found with or without a payload around it. A record that promises 20
    // characters but ends after Ab gives Ab, while a payload cut to 40 bytes gives no name. In
    // G\xC5S the hex escape ends at S, which is no hex digit.
    const struct
    {
        const char* what;
        Bytes content;
        std::string name;
    } cases[] = {
        { "a sample block in a payload", buildDevicePayload (sampleBlock ({ 'K', 'I', 'C', 'K', ' ', 'D', 'R', 'U', 'M' })), "KICK DRUM" },
        { "a sample name of all 16 bytes", buildDevicePayload (sampleBlock (sixteen)), std::string (16, 'X') },
        { "a device character", buildDevicePayload (sampleBlock ({ 'G', 0xC5, 'S' })), "G\xC5S" },
        { "a project's name record", buildDevicePayload (ferrin::testing::namedSlotData ("Demo song", pattern (300))), "Demo song" },
        { "a name record without a payload", ferrin::testing::namedSlotData ("Sketch", {}), "Sketch" },
        { "a name record cut short", Bytes { 'N', 'A', 'M', 'E', 20, 'A', 'b' }, "Ab" },
        { "bytes that name nothing", buildDevicePayload (pattern (300)), "" },
        { "a payload cut short", Bytes (cutShort.begin(), cutShort.begin() + 40), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DeviceSimulator sim;
        // The slot starts with a name, so the cases that expect none prove that the old one is
        // dropped.
        sim.setSlot ("/projects", 1, { "Old name", { 1, 2, 3 }, readWrite, true });
        const auto size = static_cast<uint32_t> (c.content.size());
        const auto writer = ask<MidiRpcDataWriteOpenResponse> (sim, MidiRpcDataWriteOpenRequest ("/projects/1", size));
        ASSERT_EQ (writer.ok, 1);
        EXPECT_EQ (ask<MidiRpcDataWritePartialResponse> (sim, MidiRpcDataWritePartialRequest (writer.handle, 0, c.content.data(), size)).ok, 1);
        EXPECT_EQ (ask<MidiRpcDataWriteCloseResponse> (sim, MidiRpcDataWriteCloseRequest (writer.handle, 1)).ok, 1);
        const auto listed = ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/projects", 1, 2));
        ASSERT_EQ (listed.entries.size(), 1u);
        EXPECT_EQ (listed.entries[0].name, c.name);
        EXPECT_TRUE (listed.entries[0].inUse);
    }
}

TEST (SimulatedDataStore, SlotOperationsRespectWriteProtection)
{
    struct Case
    {
        const char* name;
        // The operations answer with the same two values, ok and message, so one return type
        // serves the whole table.
        std::function<MidiRpcDataMoveResponse::Data (DeviceSimulator&)> run;
        std::string refusal; // empty: done
        std::function<bool (DeviceSimulator&)> after;
    };
    // Dereferences without a check, so it may be used only for slots that exist.
    auto content = [] (DeviceSimulator& s, const std::string& p) { return s.slot (p)->content; };
    // Protection guards the slot that would change: a protected slot can be copied from but not
    // moved onto, swapped or cleared. Slot 3 is empty and writable, which makes it the free
    // target. Moving from it is refused, yet swapping with it works and leaves slot 1 unused.
    // Clearing empties name and content and keeps the flags.
    const std::vector<Case> cases {
        { "move", [] (DeviceSimulator& s) { return ask<MidiRpcDataMoveResponse> (s, MidiRpcDataMoveRequest ("/projects/1", "/projects/3")); }, "",
          [&] (DeviceSimulator& s) { return content (s, "/projects/3") == Bytes { 1 } && ! s.slot ("/projects/1")->inUse && s.slot ("/projects/3")->name == "One"; } },
        { "move onto a protected slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataMoveResponse> (s, MidiRpcDataMoveRequest ("/projects/1", "/projects/2")); },
          "Slot is write protected", [&] (DeviceSimulator& s) { return content (s, "/projects/1") == Bytes { 1 }; } },
        { "move from an empty slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataMoveResponse> (s, MidiRpcDataMoveRequest ("/projects/3", "/projects/1")); }, "Slot is empty", {} },
        { "copy from a protected slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataCopyResponse> (s, MidiRpcDataCopyRequest ("/projects/2", "/projects/3")); }, "",
          [&] (DeviceSimulator& s) { return content (s, "/projects/3") == Bytes { 2 } && content (s, "/projects/2") == Bytes { 2 }; } },
        { "copy to a missing slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataCopyResponse> (s, MidiRpcDataCopyRequest ("/projects/1", "/projects/99")); }, "No such slot", {} },
        { "swap", [] (DeviceSimulator& s) { return ask<MidiRpcDataSwapResponse> (s, MidiRpcDataSwapRequest ("/projects/1", "/projects/3")); }, "",
          [&] (DeviceSimulator& s) { return content (s, "/projects/3") == Bytes { 1 } && ! s.slot ("/projects/1")->inUse; } },
        { "swap with a protected slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataSwapResponse> (s, MidiRpcDataSwapRequest ("/projects/1", "/projects/2")); }, "Slot is write protected", {} },
        { "clear", [] (DeviceSimulator& s) { return ask<MidiRpcDataClearResponse> (s, MidiRpcDataClearRequest ("/projects/1")); }, "",
          [] (DeviceSimulator& s) { return *s.slot ("/projects/1") == SimulatedSlot { "", {}, readWrite, false }; } },
        { "clear a protected slot", [] (DeviceSimulator& s) { return ask<MidiRpcDataClearResponse> (s, MidiRpcDataClearRequest ("/projects/2")); }, "Slot is write protected", {} },
        { "rename", [] (DeviceSimulator& s) { return ask<MidiRpcDataRenameResponse> (s, MidiRpcDataRenameRequest ("/projects/1", "Uno")); }, "",
          [] (DeviceSimulator& s) { return s.slot ("/projects/1")->name == "Uno"; } },
        { "read a protected slot", [] (DeviceSimulator& s) {
             // Opening for reading answers with more fields than the others, so ok and message are
             // carried over into the shared type by hand.
             const auto r = ask<MidiRpcDataReadOpenResponse> (s, MidiRpcDataReadOpenRequest ("/projects/4", 2048, false));
             return MidiRpcDataMoveResponse::Data { r.ok, r.message };
         },
          "Slot is read protected",
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceSimulator sim;
        sim.setSlot ("/projects", 1, { "One", { 1 }, readWrite, true });
        // Slots 2 and 4 each have one flag, so a refusal can be traced to the missing one.
        sim.setSlot ("/projects", 2, { "Two", { 2 }, SimulatedSlot::readable, true });
        sim.setSlot ("/projects", 4, { "Four", { 4 }, SimulatedSlot::writable, true });
        const auto result = c.run (sim);
        EXPECT_EQ (result.ok, c.refusal.empty() ? 1 : 0);
        EXPECT_EQ (result.message, c.refusal);
        if (c.after)
            EXPECT_TRUE (c.after (sim));
    }
}

TEST (SimulatedDataStore, ListingsGiveFoldersThenSlotsAndHonourTheRange)
{
    DeviceSimulator sim;
    // Without a range the whole folder is listed: two banks here, and eight project slots below,
    // empty ones such as slot 3 included.
    const auto banks = ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/soundbanks"));
    ASSERT_EQ (banks.ok, 1);
    ASSERT_EQ (banks.entries.size(), 2u);
    EXPECT_EQ (banks.entries[1].name, "B");
    EXPECT_TRUE (banks.entries[1].isFolder);
    EXPECT_EQ (banks.entries[1].kind, 1u);
    EXPECT_EQ (ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/projects")).entries.size(), 8u);
    // From 3 up to but not including 6: slots 3, 4 and 5.
    const auto some = ask<MidiRpcDataListResponse> (sim, MidiRpcDataListRequest ("/projects", 3, 6));
    ASSERT_EQ (some.entries.size(), 3u);
    EXPECT_EQ (some.entries.front().slot, 3);
    EXPECT_EQ (some.entries.back().slot, 5);
    EXPECT_FALSE (some.entries.front().inUse);
}

TEST (SimulatedOsUpgrade, TheImageIsTakenAtTheReceivedCount)
{
    DeviceSimulator sim;
    const auto image = pattern (5000, 9);
    auto write = [&] (int offset, size_t n) {
        return ask<MidiRpcOsUpgradeWriteResponse> (sim, MidiRpcOsUpgradeWriteRequest (offset, image.data() + offset, static_cast<uint32_t> (n)));
    };
    // Status 3 is also the answer to a gap further down, while a start with the format hex gets 1.
    EXPECT_EQ (write (0, 10).status, 3); // nothing started
    EXPECT_EQ (ask<MidiRpcOsUpgradeStartResponse> (sim, MidiRpcOsUpgradeStartRequest (5000, "hex", false)).status, 1);
    EXPECT_EQ (ask<MidiRpcOsUpgradeStartResponse> (sim, MidiRpcOsUpgradeStartRequest (5000, "sysex", false)).status, 0);

    EXPECT_EQ (write (0, 2048).received, 2048u);
    EXPECT_EQ (write (0, 2048).received, 2048u); // a resend changes nothing
    // 2048 bytes are in, so 4096 leaves a hole. The answer repeats the received count, which tells
    // the sender where to go on.
    const auto gap = write (4096, 904);
    EXPECT_EQ (gap.status, 3);
    EXPECT_EQ (gap.received, 2048u);
    EXPECT_EQ (write (2048, 2048).received, 4096u);
    // 4096 of 5000 bytes are there. The refused end does not break off the upgrade, and the
    // missing 904 bytes are still accepted.
    EXPECT_EQ (ask<MidiRpcOsUpgradeEndResponse> (sim, MidiRpcOsUpgradeEndRequest (int8_t { 1 })).message, "Image incomplete");
    EXPECT_EQ (write (4096, 904).received, 5000u);
    // Complete but not finished: started without the option, the device waits for the end request.
    EXPECT_EQ (sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::receiving);
    EXPECT_EQ (ask<MidiRpcOsUpgradeEndResponse> (sim, MidiRpcOsUpgradeEndRequest (int8_t { 1 })).status, 0);
    const auto record = sim.osUpgrade();
    EXPECT_EQ (record.outcome, OsUpgradeRecord::Outcome::finished);
    EXPECT_EQ (record.image, image);
    EXPECT_EQ (record.format, "sysex");
}

TEST (SimulatedOsUpgrade, WithTheOptionTheDeviceFinishesByItselfAndAnAbortKeepsNothingFinished)
{
    DeviceSimulator sim;
    const Bytes image { 1, 2, 3, 4 };
    // With true as the last argument, the write that brings the fourth and last byte finishes the
    // upgrade, with no end request.
    ask<MidiRpcOsUpgradeStartResponse> (sim, MidiRpcOsUpgradeStartRequest (4, "sysex", true));
    EXPECT_EQ (ask<MidiRpcOsUpgradeWriteResponse> (sim, MidiRpcOsUpgradeWriteRequest (0, image.data(), 4u)).received, 4u);
    EXPECT_EQ (sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::finished);
    EXPECT_TRUE (sim.osUpgrade().option);

    // A new start is accepted after a finished upgrade, and its record takes the place of the old
    // one.
    ask<MidiRpcOsUpgradeStartResponse> (sim, MidiRpcOsUpgradeStartRequest (4, "sysex", false));
    ask<MidiRpcOsUpgradeWriteResponse> (sim, MidiRpcOsUpgradeWriteRequest (0, image.data(), 2u));
    // 0 aborts and is accepted with two of four bytes in, where 1 would demand the whole image.
    // After it nothing is running, so the 1 below is refused with status 1.
    EXPECT_EQ (ask<MidiRpcOsUpgradeEndResponse> (sim, MidiRpcOsUpgradeEndRequest (int8_t { 0 })).status, 0);
    EXPECT_EQ (sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::aborted);
    EXPECT_EQ (ask<MidiRpcOsUpgradeEndResponse> (sim, MidiRpcOsUpgradeEndRequest (int8_t { 1 })).status, 1);
}

TEST (SimulatedIdentity, AnswersFollowTheConfigurationAndItsChanges)
{
    DeviceSimulator sim;
    // Text answers have type 4; the byte vectors show type 1 for this key's default and type 3 for
    // an integer.
    sim.setQueryAnswer (IDs::sample_file_interleaved_stereo_support, SimulatorConfig::textAnswer ("yes"));
    const auto stereo = ask<MidiRpcQueryResponse> (sim, MidiRpcQueryRequest (IDs::sample_file_interleaved_stereo_support));
    EXPECT_EQ (stereo.valueType, 4);
    EXPECT_EQ (stereo.stringValue, "yes");
    sim.setQueryAnswer (IDs::midi_rpc_file_chunk_size_max, SimulatorConfig::intAnswer (-5));
    EXPECT_EQ (ask<MidiRpcQueryResponse> (sim, MidiRpcQueryRequest (IDs::midi_rpc_file_chunk_size_max)).intValue, -5);

    // 98.5 * 120 = 11820. Destination 2 is kept in aux3, and the device's own state and its answer
    // must agree on it.
    ask<MidiRpcTempoWriteResponse> (sim, MidiRpcTempoWriteRequest (MidiRpcTempoWriteRequest::Destination { 2 }, 98.5f));
    EXPECT_EQ (sim.tempo().aux3, 11820u);
    EXPECT_EQ (ask<MidiRpcTempoReadResponse> (sim, MidiRpcTempoReadRequest()).aux3, 11820u);

    sim.updateConfig ([] (SimulatorConfig& c) { c.name = "Renamed"; });
    EXPECT_EQ (ask<MidiRpcPingResponse> (sim, MidiRpcPingRequest()).name, "Renamed");
    // With 0x02 no longer listed the version request gets silence, yet it is still logged, marked
    // as unanswered.
    sim.setSupportedCommands ({ 0x01 });
    EXPECT_TRUE (sim.respondTo (MidiRpcSoftwareVersionRequest().data).replies.empty());
    const auto log = sim.requests();
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.back().id, 0x02);
    EXPECT_FALSE (log.back().answered);
}

// The log keeps the newest requests within its budget, data included, and counts every one: a device
// that takes gigabytes holds steady memory, and a test still reads what it just caused.
TEST (SimulatorRequestLog, KeepsTheNewestWithinItsBudgetAndCountsEveryRequest)
{
    SimulatorConfig config;
    // 65536 bytes hold at most 16 chunks of 4096, fewer with what else an entry counts. A hundred
    // are sent, so old entries must go; the bounds of 10 and 100 leave room for that overhead.
    config.requestLogBytes = 64 * 1024;
    DeviceSimulator sim (config);
    const auto writer = ask<MidiRpcDataWriteOpenResponse> (sim, MidiRpcDataWriteOpenRequest ("/projects/1", 100 * 4096));
    ASSERT_EQ (writer.ok, 1);
    const auto chunk = pattern (4096);
    for (uint32_t index = 0; index < 100; ++index)
        ASSERT_EQ (ask<MidiRpcDataWritePartialResponse> (sim, MidiRpcDataWritePartialRequest (writer.handle, index, chunk.data(), 4096u)).ok, 1);
    ASSERT_EQ (ask<MidiRpcDataWriteCloseResponse> (sim, MidiRpcDataWriteCloseRequest (writer.handle, 1)).ok, 1);

    const auto kept = sim.requests();
    size_t held = 0;
    for (const auto& r : kept)
        held += ferrin::testing::RequestLog::footprint (r);
    EXPECT_LE (held, config.requestLogBytes);
    EXPECT_GE (kept.size(), 10u) << "as many of the newest as fit";
    EXPECT_LT (kept.size(), 100u);
    ASSERT_FALSE (kept.empty());
    EXPECT_EQ (kept.back().id, 0x59);
    // The close is the newest entry, so the last write is the one before it, with index 99 as the
    // count starts at 0.
    EXPECT_EQ (MidiRpcDataWritePartialRequest (MidiRpcMessage (kept[kept.size() - 2].bytes)).chunkIndex, 99u);
    // Counts go by command id and do not shrink when entries are dropped; clearing the log resets
    // them.
    EXPECT_EQ (sim.requestCount (0x58), 100);
    EXPECT_EQ (sim.requestCount (0x57), 1);

    sim.clearRequestLog();
    EXPECT_TRUE (sim.requests().empty());
    EXPECT_EQ (sim.requestCount (0x58), 0);

    // A budget of nothing keeps nothing and still counts.
    sim.updateConfig ([] (SimulatorConfig& c) { c.requestLogBytes = 0; });
    ask<MidiRpcPingResponse> (sim, MidiRpcPingRequest());
    EXPECT_TRUE (sim.requests().empty());
    EXPECT_EQ (sim.requestCount (0x01), 1);
}

TEST (SimulatorFaultPlan, FaultsApplyToTheOccurrencesNamed)
{
    DeviceSimulator sim;
    // The first number is the occurrence to start at, the second how many to hit: pings 2 and 3
    // get no answer, which gives 1, 0, 0, 1, 1.
    sim.addFault (0x01, Fault::noAnswer(), 2, 2);
    // A duplicate shows as two replies to one request, and it does not run out after the first.
    sim.addFault (0x02, Fault::duplicateAnswer(), 1, ferrin::testing::FaultPlan::everyOccurrence);
    std::vector<size_t> pings;
    for (int i = 0; i < 5; ++i)
        pings.push_back (sim.respondTo (MidiRpcPingRequest().data).replies.size());
    EXPECT_EQ (pings, (std::vector<size_t> { 1, 0, 0, 1, 1 }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (sim.respondTo (MidiRpcSoftwareVersionRequest().data).replies.size(), 2u);

    const auto late = Fault::lateAnswer (250);
    sim.addFault (0x03, late);
    const auto outcome = sim.respondTo (MidiRpcDeviceUIDRequest().data);
    ASSERT_EQ (outcome.replies.size(), 1u);
    // The delay comes back with the reply as a number, which a front end can then carry out.
    EXPECT_EQ (outcome.replies[0].delayMs, 250);
    // Also ends the duplicate fault, which would otherwise go on without limit.
    sim.clearFaults();
    EXPECT_EQ (sim.respondTo (MidiRpcSoftwareVersionRequest().data).replies.size(), 1u);
    EXPECT_TRUE (sim.respondTo (MidiRpcPingRequest().data).replies.front().delayMs == 0);
    // Four bytes end just before the command id at index 4.
    EXPECT_TRUE (sim.respondTo (std::vector<uint8_t> { 0, 1, 0, 0 }).replies.empty()); // too short for a message
}
