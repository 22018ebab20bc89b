// The edge cases of the messages: short replies, branches, long names, and the caps on
// device-declared counts and lengths.

#include <algorithm>
#include <cmath>
#include <limits>

#include "message_test_support.h"

using namespace norvane;
using namespace ferrin::testing;

// ----

TEST (MessageEdgeCases, DataReadOpenOkCarriesNoMessageAndNotOkOnlyTheMessage)
{
    // Status 0x01 selects a branch of two 32-bit numbers, high byte first, and a flag: 0, 0, 0, 5
    // gives handle 5. The text "xy" behind the flag stays unread and must not end up in the
    // message.
    const auto ok = recordOf<MidiRpcDataReadOpenResponse> (0xD4, { 0x01, 0, 0, 0, 5, 0, 0, 0, 6, 0x01, 'x', 'y', 0x00 });
    EXPECT_EQ (ok.handle, 5u);
    EXPECT_EQ (ok.size, 6u);
    EXPECT_TRUE (ok.aux);
    EXPECT_EQ (ok.message, "");

    // Status 0x00 is followed by the text alone. The 0, 0, 0, 5 after "no" would make a plausible
    // handle, so a zero handle shows that the branch really stopped.
    const auto failed = recordOf<MidiRpcDataReadOpenResponse> (0xD4, { 0x00, 'n', 'o', 0x00, 0, 0, 0, 5 });
    EXPECT_EQ (failed.message, "no");
    EXPECT_EQ (failed.handle, 0u);
    EXPECT_EQ (failed.size, 0u);
}

TEST (MessageEdgeCases, DataWritePartialBranches)
{
    // Failure reads the text and then the flag, where 0x05 counts as true just as 0x01 would. The
    // last four bytes are left alone, so aux2 stays 0.
    const auto failed = recordOf<MidiRpcDataWritePartialResponse> (0xD8, { 0x00, 'e', 0x00, 0x05, 0, 0, 0, 1 });
    EXPECT_EQ (failed.message, "e");
    EXPECT_TRUE (failed.aux);
    EXPECT_EQ (failed.aux2, 0u);

    const auto ok = recordOf<MidiRpcDataWritePartialResponse> (0xD8, { 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 'x', 0x00 });
    EXPECT_EQ (ok.aux2, 1u);
    EXPECT_EQ (ok.aux3, 2u);
    EXPECT_EQ (ok.aux4, 3u);
    EXPECT_EQ (ok.message, "");
    EXPECT_FALSE (ok.aux);
}

// The tempo field holds the BPM value times 120, so 98.5 gives 11820. C++ leaves converting NaN or
// an out-of-range float to an unsigned integer undefined, so these inputs must be settled before
// the cast: NaN and negative values become 0, and values too large become 0xFFFFFFFF.
TEST (MessageEdgeCases, TempoWriteClampsWhatCannotBeSent)
{
    EXPECT_EQ (rpc::tempoFromBpm (120.0f), 14400u);
    EXPECT_EQ (rpc::tempoFromBpm (98.5f), 11820u);
    EXPECT_EQ (rpc::tempoFromBpm (0.004f), 0u); // 0.48 truncated toward zero
    EXPECT_EQ (rpc::tempoFromBpm (-1.0f), 0u);
    EXPECT_EQ (rpc::tempoFromBpm (-0.0f), 0u);
    EXPECT_EQ (rpc::tempoFromBpm (std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ (rpc::tempoFromBpm (-std::numeric_limits<float>::infinity()), 0u);
    EXPECT_EQ (rpc::tempoFromBpm (std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
    EXPECT_EQ (rpc::tempoFromBpm (1.0e30f), 0xFFFFFFFFu);
    EXPECT_EQ (rpc::tempoFromBpm (std::numeric_limits<float>::max()), 0xFFFFFFFFu);

    // The clamping has to hold in the bytes of a request too: the destination byte 0x01, then the
    // tempo in four bytes.
    const MidiRpcTempoWriteRequest nan (MidiRpcTempoWriteRequest::Destination { 1 }, std::nanf (""));
    EXPECT_EQ (hex (payloadOf (nan)), hex ({ 0x01, 0, 0, 0, 0 }));
    const MidiRpcTempoWriteRequest huge (MidiRpcTempoWriteRequest::Destination { 1 }, 1.0e12f);
    EXPECT_EQ (hex (payloadOf (huge)), hex ({ 0x01, 0xFF, 0xFF, 0xFF, 0xFF }));
}

TEST (MessageEdgeCases, DataListEntryOfKindOneCarriesOnlyItsSlot)
{
    // The first entry, of kind 2, takes 16 bytes: name with its 0 byte, folder flag, kind, two
    // 32-bit numbers, a 16-bit one and two flags. The second, of kind 1, is complete after its
    // slot, 8 bytes in, and its other fields stay zero and false.
    const auto record = recordOf<MidiRpcDataListResponse> (
        0xD3, concat ({ { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 }, { 'a', 0x00, 0x00, 0x02, 0, 0, 0, 1, 0, 0, 0, 9, 0xFF, 0xFF, 0x01, 0x01 }, { 'b', 0x00, 0x01, 0x01, 0, 0, 0, 2 } }));
    ASSERT_EQ (record.entries.size(), 2u);
    EXPECT_EQ (record.entries[0], (MidiRpcDataListResponse::Entry { "a", false, 2, 1, 9, 0xFFFF, true, true }));
    EXPECT_EQ (record.entries[1], (MidiRpcDataListResponse::Entry { "b", true, 1, 2, 0, 0, false, false }));
}

TEST (MessageEdgeCases, PingCountBeyondThePayload)
{
    // The count byte says 3 but only two commands follow. The list still gets three elements, the
    // last read as 0 past the end, so its size matches the declared count.
    const auto info = recordOf<MidiRpcPingResponse> (0x81, { 0x07, 0x03, 0x01, 0x02 });
    EXPECT_EQ (info.deviceId, 7);
    EXPECT_EQ (info.supportedCommands, (Bytes { 0x01, 0x02, 0x00 }));
    EXPECT_EQ (info.name, "");
}

TEST (MessageEdgeCases, NegativeBlockLengthsGiveEmptyBlocks)
{
    // The length field keeps its raw unsigned value, but the block is read with a signed length:
    // 0x80000001 is then -2147483647, which gives no bytes even though 0xAA and 0xBB are there.
    const auto partial = recordOf<MidiRpcDataReadPartialResponse> (
        0xD5, { 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0x80, 0x00, 0x00, 0x01, 0xAA, 0xBB });
    EXPECT_EQ (partial.length, 0x80000001u);
    EXPECT_TRUE (partial.data.empty());

    // Here the size field itself is signed, so 0xFFFFFFFF shows up as -1.
    const auto read = recordOf<MidiRpcFsSampleReadFileV2Response> (0xB6, { 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1 });
    EXPECT_EQ (read.size, -1);
    EXPECT_TRUE (read.data.empty());
}

TEST (MessageEdgeCases, QueryOfAnUnknownTypeFillsNothingElse)
{
    const auto record = recordOf<MidiRpcQueryResponse> (0x89, { 0x05, 0x01, 0x02, 0x03 });
    EXPECT_EQ (record, (MidiRpcQueryResponse::Data { 5, false, 0, 0, "" }));
}

TEST (MessageEdgeCases, ShortRepliesReadAsZeroFalseAndEmpty)
{
    // A number with fewer bytes left than its width reads as 0, not as a partial value: the lone
    // 0x02 in the storage reply does not become 2. The record alone therefore cannot tell a cut
    // reply from one that holds real zeros.
    EXPECT_EQ (recordOf<MidiRpcPingResponse> (0x81, {}), MidiRpcPingResponse::DeviceInfo {});
    EXPECT_EQ (recordOf<MidiRpcStorageSpaceResponse> (0x85, { 0x01, 0x02 }), (MidiRpcStorageSpaceResponse::Data { 1, 0, 0 }));
    EXPECT_EQ (recordOf<MidiRpcTempoReadResponse> (0x86, { 0x09, 0, 0, 0 }), (MidiRpcTempoReadResponse::Data { 9 }));
    EXPECT_EQ (recordOf<MidiRpcOsUpgradeWriteResponse> (0xD1, { 0, 0, 1 }), (MidiRpcOsUpgradeWriteResponse::Data { 0, 0, "" }));
    EXPECT_EQ (recordOf<MidiRpcDataListResponse> (0xD3, { 0x01 }), (MidiRpcDataListResponse::Data { 1, {}, 0, 0, {} }));
    EXPECT_EQ (recordOf<MidiRpcDataListResponse> (0xD3, {}), (MidiRpcDataListResponse::Data {}));
    EXPECT_EQ (recordOf<MidiRpcFsSampleAssignResponse> (0x99, { 0x01 }), (MidiRpcFsSampleAssignResponse::Data { 1, 0, 0 }));
}

// ----

TEST (MessageEdgeCases, ReadDirReadsEntriesUntilThePayloadEnds)
{
    // A number that does not fit also leaves its bytes in place. With a single 0x01, both 32-bit
    // reads give 0 and consume nothing, then the flag takes the byte and becomes true. That
    // empties the payload and ends the loop after one entry.
    const auto one = recordOf<MidiRpcFsSampleReadDirResponse> (0x90, { 0x01 });
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0], (FsDirEntry { 0, 0, true, 0, "" }));

    EXPECT_TRUE (recordOf<MidiRpcFsRawReadDirResponse> (0x94, {}).empty());

    // A short tail still yields an entry.
    const auto tail = recordOf<MidiRpcFsRawReadDirResponse> (0x94, { 0, 0, 0, 1, 0, 0, 0, 2, 0, 0x46, 'a', 0x00, 0, 0, 0, 9, 0, 0 });
    // The second entry gets hash 9. The two bytes left are too few for its size, so they go to the
    // flag and the byte after it, and the name finds nothing.
    ASSERT_EQ (tail.size(), 2u);
    EXPECT_EQ (tail[1], (FsDirEntry { 9, 0, false, 0, "" }));
}

TEST (MessageEdgeCases, HashAndSizeReplyOfOneByte)
{
    const auto record = recordOf<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> (0xA3, { 0x00 });
    EXPECT_EQ (record, (MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data { 0, 0, 0, "" }));
}

TEST (MessageEdgeCases, ReadFileV2ShortBlockIsZeroFilledAndFailsItsCrc)
{
    // Ten bytes are declared and four are present, so six zeros fill the block up to its declared
    // size. The checksum covers only the four, so it differs from the one over all ten; the size
    // alone would not reveal the short block.
    const Bytes present { 1, 2, 3, 4 };
    const auto crc = computeCrc32 (0xFFFFFFFF, present.data(), present.size());
    const auto record = recordOf<MidiRpcFsSampleReadFileV2Response> (
        0xB6, concat ({ { 0x01, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0 }, { static_cast<uint8_t> (crc >> 24), static_cast<uint8_t> (crc >> 16), static_cast<uint8_t> (crc >> 8), static_cast<uint8_t> (crc) }, present }));
    EXPECT_EQ (record.data, (Bytes { 1, 2, 3, 4, 0, 0, 0, 0, 0, 0 }));
    EXPECT_NE (crc32Of (record.data), record.crc);
}

TEST (MessageEdgeCases, ReadFileV2NotOkCarriesOnlyTheMessage)
{
    // The numbers 3 and 4 stand before the branch and are filled even on failure. After the text,
    // the trailing 0, 0, 0, 9 is not taken for any later field.
    const auto record = recordOf<MidiRpcFsRawReadFileV2Response> (0xB7, { 0x00, 0, 0, 0, 3, 0, 0, 0, 4, 'n', 'o', 0x00, 0, 0, 0, 9 });
    EXPECT_EQ (record, (MidiRpcReadFileResponse::Data { 0, 3, 4, "no", 0, 0, 0, {} }));
}

TEST (MessageEdgeCases, WriteFileV2OkReadsNothingAfterAux)
{
    // On success reading ends after the 7. The text, flag and number behind it would fit the
    // remaining fields, yet those keep their empty values.
    const auto record = recordOf<MidiRpcFsSampleWriteFileV2Response> (0xC6, { 0x01, 0, 0, 0, 7, 'x', 0x00, 0x01, 0, 0, 0, 9 });
    EXPECT_EQ (record, (MidiRpcWriteFileResponse::Data { 1, 7, "", false, 0 }));
}

TEST (MessageEdgeCases, CloseFileReaderOfThreeBytes)
{
    // Bytes 1, 2, 3 do not become 0x010203. They are too few for the first number, stay unread,
    // and are too few for the second as well.
    EXPECT_EQ (recordOf<MidiRpcFsSampleCloseFileReaderResponse> (0xB1, { 1, 2, 3 }), (MidiRpcFsSampleCloseFileReaderResponse::Data { 0, 0 }));
}

TEST (MessageEdgeCases, ListRamCountBeyondThePayload)
{
    // An entry of list A takes 11 bytes: two 32-bit numbers, a 16-bit one and a flag. The second
    // declared entry is made of zeros, and list B's count, also read past the end, is 0.
    const auto record = recordOf<MidiRpcFsSampleListRamResponse> (0x97, { 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 0x01 });
    ASSERT_EQ (record.listA.size(), 2u);
    EXPECT_EQ (record.listA[0], (MidiRpcFsSampleListRamResponse::RamEntryA { 1, 2, 3, true }));
    EXPECT_EQ (record.listA[1], MidiRpcFsSampleListRamResponse::RamEntryA {});
    EXPECT_TRUE (record.listB.empty());
}

TEST (MessageEdgeCases, EnumerateFilesEndsWhenNoUint32Remains)
{
    // A record is four 32-bit numbers, so the tail starts at offset 16. Another record needs at
    // least four bytes, unlike a directory listing, which goes on for a single one.
    Bytes payload (21, 0x01);
    const Bytes tail { 0, 0, 0, 5, 0x09 }; // 5 bytes: one more record, then 1 byte left
    std::copy (tail.begin(), tail.end(), payload.begin() + 16);
    const auto records = recordOf<MidiRpcEnumerateFilesResponse> (0x93, payload);
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[1], (MidiRpcEnumerateFilesResponse::EnumeratedFile { 5, 0, 0, 0 }));

    EXPECT_TRUE (recordOf<MidiRpcEnumerateFilesResponse> (0x93, { 1, 2, 3 }).empty());
}

TEST (MessageEdgeCases, AssignParseSide)
{
    using Assign = MidiRpcFsSampleAssignRequest;
    // Variant 3 ends after the poll id. The -1 values and playback mode 1 do not come from the
    // payload but are what the object starts with; in the next case playback mode is read past the
    // end and becomes 0.
    const auto poll = as<Assign> (receive (0x19, { 0x03, 0, 0, 0, 7 })); // the four 0 bytes missing
    EXPECT_EQ (poll.variant, 3);
    EXPECT_EQ (poll.pollId, AssignPollId { 7 });
    EXPECT_EQ (poll.valueA, -1);
    EXPECT_EQ (poll.valueB, -1);
    EXPECT_FALSE (poll.flagA);
    EXPECT_EQ (poll.playbackMode, Assign::PlaybackMode { 1 });

    const auto other = as<Assign> (receive (0x19, { 0x07, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0x01, 0x2C, 0x01 }));
    EXPECT_EQ (other.variant, 7); // any other value: by hash and size
    EXPECT_EQ (other.hash, 1u);
    EXPECT_EQ (other.size, 2u);
    EXPECT_EQ (other.valueA, -1);  // signed 8-bit
    EXPECT_EQ (other.valueB, 300); // both bytes, signed 16-bit
    EXPECT_TRUE (other.flagA);
    EXPECT_FALSE (other.flagB); // missing tail fields read 0
    EXPECT_EQ (other.playbackMode, Assign::PlaybackMode { 0 });

    // Variant 0 has a path in place of hash and size, with the same tail behind its 0 byte: 0x80
    // is -128 and 0xFFFE is -2.
    const auto path = as<Assign> (receive (0x19, { 0x00, '/', 'a', 0x00, 0x80, 0xFF, 0xFE }));
    EXPECT_EQ (path.path, "/a");
    EXPECT_EQ (path.valueA, -128);
    EXPECT_EQ (path.valueB, -2);
}

TEST (MessageEdgeCases, ClearRamParseSide)
{
    using ClearRam = MidiRpcFsSampleClearRamRequest;
    // Variant 0 holds a 16-bit count and that many 16-bit entries, so 0x01, 0x02 is 258.
    EXPECT_EQ (as<ClearRam> (receive (0x18, { 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x02 })).entries, (std::vector<uint16_t> { 1, 258 }));
    const auto flag = as<ClearRam> (receive (0x18, { 0x01 }));
    EXPECT_EQ (flag.variant, 1);
    EXPECT_EQ (flag.purgeFlag, ClearRam::PurgeFlag { 0 });
    // For variant 5 the bytes 0x00, 0x02 are not taken as a count, which would have produced two
    // zero entries.
    const auto other = as<ClearRam> (receive (0x18, { 0x05, 0x00, 0x02 }));
    EXPECT_EQ (other.variant, 5);
    EXPECT_TRUE (other.entries.empty());
}

// ---- Names of 255 characters and more ----

TEST (MessageEdgeCases, LongNamesAreCutAt255AndTheRestIsReadOn)
{
    const std::string name300 (300, 'n');

    // A request carries the whole name; a reader keeps 255 characters.
    const MidiRpcFsSampleReadDirRequest request (name300);
    EXPECT_EQ (payloadOf (request).size(), 301u);
    EXPECT_EQ (as<MidiRpcFsSampleReadDirRequest> (receive (0x10, payloadOf (request))).path, std::string (255, 'n'));

    // A listing: the bytes after the cut (the 257th character on) are read as the next entry.
    Bytes listing { 0, 0, 0, 1, 0, 0, 0, 2, 0x01, 0x46 };
    listing.insert (listing.end(), name300.begin(), name300.end());
    listing.push_back (0);
    const auto entries = recordOf<MidiRpcFsSampleReadDirResponse> (0x90, listing);
    ASSERT_GE (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, std::string (255, 'n'));
    // The first name uses up 256 of the 300 characters, leaving 44 and the 0 byte. The next entry
    // takes its hash from the first four of them, each 'n' being 0x6E.
    EXPECT_EQ (entries[1].hash, 0x6E6E6E6Eu);

    // Exactly 255 characters survive whole, and the field after them is read in place.
    const std::string name255 (255, 'q');
    const auto info = recordOf<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse> (0xA7, concat ({ { 1, 0, 0, 0, 2, 0, 0, 0, 3 }, text (name255) }));
    EXPECT_EQ (info.path, name255);

    // A data-store entry of 256 characters: the 256th is consumed, isFolder is the byte after it.
    const auto list = recordOf<MidiRpcDataListResponse> (
        0xD3, concat ({ { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, text (std::string (256, 's'), false), { 0x01, 0x00 } }));
    ASSERT_EQ (list.entries.size(), 1u);
    EXPECT_EQ (list.entries[0].name, std::string (255, 's'));
    EXPECT_TRUE (list.entries[0].isFolder);

    // A version string without its 0 byte ends at the payload's end.
    EXPECT_EQ (recordOf<MidiRpcSoftwareVersionResponse> (0x82, text ("abc", false)).versionSuffix, "abc");
}

// ---- Caps on device-declared counts and lengths ----

TEST (MessageCaps, DeclaredCountsMaterialiseOnlyACappedNumberOfEntriesPastThePayload)
{
    // DataList: count 0xFFFFFFFF and no entry bytes.
    const auto list = recordOf<MidiRpcDataListResponse> (0xD3, { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF });
    // Without the cap, these 13 bytes would ask for 4294967295 entries.
    EXPECT_EQ (list.entries.size(), maxEntriesPastPayload);

    // One real entry, then the rest of the count past the end.
    const auto listOne = recordOf<MidiRpcDataListResponse> (0xD3, { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0x00, 0x00, 0x00 });
    // Only entries past the end count against the cap, so the real one comes on top of it.
    ASSERT_EQ (listOne.entries.size(), 1u + maxEntriesPastPayload);
    EXPECT_EQ (listOne.entries[0].name, "a");

    // Within the cap, the reading rule holds: every declared entry is there.
    EXPECT_EQ (recordOf<MidiRpcDataListResponse> (0xD3, { 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 }).entries.size(), 5u);

    // ListRam: both counts huge; entries of list B that find 1 byte left consume nothing.
    const auto ram = recordOf<MidiRpcFsSampleListRamResponse> (0x97, { 0xFF, 0xFF, 0xFF, 0xFF });
    EXPECT_EQ (ram.listA.size(), maxEntriesPastPayload);
    EXPECT_TRUE (ram.listB.empty());
    // The one byte left is never consumed, so the payload never runs empty. The cap has to count
    // such entries too; a check for an empty payload alone would let the loop run through the
    // whole count.
    const auto ramB = recordOf<MidiRpcFsSampleListRamResponse> (0x97, { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 });
    EXPECT_EQ (ramB.listB.size(), maxEntriesPastPayload);

    // ClearRam request: count 65535 with two entries present.
    const auto clear = as<MidiRpcFsSampleClearRamRequest> (receive (0x18, { 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x02 }));
    EXPECT_EQ (clear.entries.size(), 2u + maxEntriesPastPayload);
}

TEST (MessageCaps, DeclaredBlockLengthsZeroFillOnlyUpToTheBlockCap)
{
    // 0x7FFFFFFF is the largest length that is still positive when signed. The present byte 0xAB
    // is kept and the cap limits only the zeros after it, hence the extra 1.
    const auto screenshot = recordOf<MidiRpcScreenshotResponse> (0x84, { 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xAB });
    EXPECT_EQ (screenshot.data.size(), 1u + static_cast<size_t> (maxBlockZeroFill));
    EXPECT_EQ (screenshot.data[0], 0xAB);

    const auto partial = recordOf<MidiRpcDataReadPartialResponse> (0xD5, { 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF });
    EXPECT_EQ (partial.data.size(), static_cast<size_t> (maxBlockZeroFill));

    const auto v1 = recordOf<MidiRpcFsRawReadFileV1Response> (0xB5, { 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2 });
    EXPECT_EQ (v1.data.size(), 2u + static_cast<size_t> (maxBlockZeroFill));

    const auto write = as<MidiRpcFsSampleWriteFileV2Request> (receive (0x46, { 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_TRUE (write.getBlock().empty()); // length taken as signed: negative

    // 0x10000000 is positive and no block bytes follow, so the block is nothing but the capped
    // zero fill.
    const auto os = as<MidiRpcOsUpgradeWriteRequest> (receive (0x51, { 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (os.block.size(), static_cast<size_t> (maxBlockZeroFill));
}

TEST (MessageEdgeCases, BuildersKeepCountAndListConsistent)
{
    // The count travels in one byte, so the builder cuts the list to 255 in its own record as well
    // as in the payload. That is why parsing the payload gives back exactly what getData returns.
    MidiRpcPingResponse::DeviceInfo info { 1, Bytes (300, 0x10), "x" };
    const MidiRpcPingResponse ping (info, 5);
    EXPECT_EQ (ping.getData().supportedCommands.size(), 255u);
    EXPECT_EQ (recordOf<MidiRpcPingResponse> (0x81, payloadOf (ping)), ping.getData());

    // This count has 16 bits, so 70000 entries are cut to 65535. The payload is the variant byte,
    // two count bytes and two bytes per entry, 131073 in all.
    const MidiRpcFsSampleClearRamRequest clear (std::vector<uint16_t> (70000, 3));
    EXPECT_EQ (clear.entries.size(), 65535u);
    EXPECT_EQ (payloadOf (clear).size(), 3u + 2u * 65535u);
}
