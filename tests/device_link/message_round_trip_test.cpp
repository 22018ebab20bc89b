// Round trips for every class of the catalogue: build -> bytes -> generic message ->
// factory -> the same class with the same record (or request fields). One table, one row per
// class; the test fails when a class of the catalogue has no row.

#include <functional>
#include <map>
#include <set>

#include "message_test_support.h"

using namespace norvane;
using namespace ferrin::testing;

namespace
{
// The round trip of one class, with the class hidden behind two functions so that all rows fit in
// one vector. The three makers below always set build, so the test calls it without asking whether
// it is empty.
struct Row
{
    uint8_t id;
    std::function<std::shared_ptr<MidiRpcMessage>()> build;
    // Receives base class references, which the lambdas cast down; the cast throws std::bad_cast
    // if the factory made another class. It compares decoded values, as the raw bytes are compared
    // separately.
    std::function<bool (const MidiRpcMessage& built, const MidiRpcMessage& parsed)> same;
};

// The two bytes differ, so a swap on one side only would turn the number into 0x2143 and be
// noticed. It is not 0, the value expected of requests.
constexpr uint16_t answeredSeqNr = 0x4321;

// A request built with its build constructor.
template <class T, class... A> Row req (A... args)
{
    // Arguments are captured by value, but a data pointer still refers to the caller's block,
    // which has to exist until the test runs the row.
    return { T::commandId, [=] { return std::make_shared<T> (args...); },
             [] (const MidiRpcMessage& built, const MidiRpcMessage& parsed) {
                 return dynamic_cast<const T&> (built).fields() == dynamic_cast<const T&> (parsed).fields();
             } };
}

// A request that the system never builds: its bytes are written from the fields with the writer
// that the build constructors use.
template <class T> Row rawReq (typename T::Fields fields)
{
    // The keyword mutable leaves the captured fields non-const for the call to fields.wire. The
    // second lambda has its own copy, so nothing done while writing can change the value expected.
    return { T::commandId,
             [fields]() mutable {
                 // The object is a plain MidiRpcMessage and not a T. Casting the built message to
                 // T would throw, so the comparison for these rows ignores it and uses the
                 // captured fields.
                 auto m = std::make_shared<MidiRpcMessage> (T::commandId);
                 rpc::WireWriter writer (*m);
                 fields.wire (writer);
                 return m;
             },
             [fields] (const MidiRpcMessage&, const MidiRpcMessage& parsed) { return dynamic_cast<const T&> (parsed).fields() == fields; } };
}

// A response built from its record.
template <class T> Row resp (typename T::Data record)
{
    return { T::commandId, [record] { return std::make_shared<T> (record, answeredSeqNr); },
             [] (const MidiRpcMessage& built, const MidiRpcMessage& parsed) {
                 // Compares the built record with the parsed one, not with the literal in the row.
                 // The read-file rows can therefore give crc 0 with a block of 300 bytes: the
                 // constructor computes the checksum, and both sides hold the computed value.
                 return dynamic_cast<const T&> (built).getData() == dynamic_cast<const T&> (parsed).getData();
             } };
}

// Repeatable test bytes: 3, 10, 17 and so on, wrapping at 256, so index 36 gives 255 and index 37
// gives 6. As 7 is odd, the sequence repeats only after 256 bytes, and a block shifted by one byte
// does not match.
Bytes pattern (size_t n)
{
    Bytes b (n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t> (i * 7 + 3);
    return b;
}

// The twins share one set of rows, made with each file system's classes.
template <class Fs, bool infoV2Built> void addFileSystemRows (std::vector<Row>& rows)
{
    const std::string path = "/Samples/kick.wav";
    rows.push_back (req<typename Fs::ReadDirRequest> (path));
    rows.push_back (resp<typename Fs::ReadDirResponse> ({ { 1, 2, true, 0x44, "Drums" }, { 0xFFFFFFFF, 123456, false, 0x46, "snare.wav" } }));
    rows.push_back (req<typename Fs::CreateDirRequest> (path));
    rows.push_back (resp<typename Fs::CreateDirResponse> ({ 1 }));
    rows.push_back (req<typename Fs::DeleteDirRequest> (path));
    rows.push_back (resp<typename Fs::DeleteDirResponse> ({ 0 }));
    rows.push_back (req<typename Fs::DeleteFileRequest> (path));
    // The status is compared as a number and not as a flag: 0x7F has to come back as 0x7F, not as
    // 1.
    rows.push_back (resp<typename Fs::DeleteFileResponse> ({ 0x7F }));
    rows.push_back (req<typename Fs::RenameFileRequest> (path, std::string ("/Samples/kick2.wav")));
    rows.push_back (resp<typename Fs::RenameFileResponse> ({ 1 }));
    rows.push_back (req<typename Fs::GetFileInfoFromPathV1Request> (path));
    rows.push_back (resp<typename Fs::GetFileInfoFromPathV1Response> ({ 1, 44100, 0xDEADBEEF }));
    rows.push_back (req<typename Fs::GetFileInfoFromHashAndSizeRequest> (uint32_t { 0xDEADBEEF }, uint32_t { 44100 }));
    rows.push_back (resp<typename Fs::GetFileInfoFromHashAndSizeResponse> ({ 1, 44100, 0xDEADBEEF, path }));
    // A plain if would compile both calls for both file systems. With if constexpr the branch not
    // taken is never instantiated, so a request class without a constructor from a path still
    // compiles. Either branch adds one row with the same id.
    if constexpr (infoV2Built)
        rows.push_back (req<typename Fs::GetFileInfoFromPathV2Request> (path));
    else
        rows.push_back (rawReq<typename Fs::GetFileInfoFromPathV2Request> (rpc::PathFields (path)));
    rows.push_back (resp<typename Fs::GetFileInfoFromPathV2Response> ({ 0, 0, 0 }));
    rows.push_back (req<typename Fs::OpenFileForReadRequest> (path));
    rows.push_back (resp<typename Fs::OpenFileForReadResponse> ({ 1, 77, 44100 }));
    rows.push_back (req<typename Fs::CloseFileReaderRequest> (uint32_t { 77 }));
    rows.push_back (resp<typename Fs::CloseFileReaderResponse> ({ 5, 6 }));
    rows.push_back (req<typename Fs::OpenFileForWriteRequest> (path, uint32_t { 44100 }));
    rows.push_back (resp<typename Fs::OpenFileForWriteResponse> ({ 1, 78 }));
    rows.push_back (req<typename Fs::CloseFileWriterRequest> (uint32_t { 78 }, uint32_t { 44100 }));
    rows.push_back (resp<typename Fs::CloseFileWriterResponse> ({ 1, 7, 8 }));
}

template <class ReadV2Req, class ReadV2Resp, class WriteV2Req, class WriteV2Resp, class ReadV1Req, class ReadV1Resp, class WriteV1Req,
          class WriteV1Resp>
void addTransferRows (std::vector<Row>& rows)
{
    // Static, because the write row keeps block.data() after this function has returned. Each
    // instantiation of the template has its own copy, filled on the first call. The length 300 is
    // 0x012C, so it needs more than one byte in the length fields.
    static const Bytes block = pattern (300);
    rows.push_back (req<ReadV2Req> (uint32_t { 77 }, int32_t { 2048 }, int32_t { 4096 }));
    rows.push_back (resp<ReadV2Resp> ({ 1, 77, 9, "", 300, 4096, 0, block }));
    rows.push_back (req<WriteV2Req> (uint32_t { 78 }, int32_t { 4096 }, static_cast<const void*> (block.data()), uint32_t { 300 }));
    // With ok at 0 the message, the retry flag and the last number are all sent. An ok of 1 sends
    // none of them, so the same values would be missing from the parsed record and the row would
    // fail.
    rows.push_back (resp<WriteV2Resp> ({ 0, 3, "disk full", true, 4 }));
    rows.push_back (rawReq<ReadV1Req> (rpc::ReadFileV1Fields (77, 2048, 4096)));
    rows.push_back (resp<ReadV1Resp> ({ 1, 2, 300, 3, 4, block }));
    rows.push_back (rawReq<WriteV1Req> ({ 78, 4096, block }));
    rows.push_back (resp<WriteV1Resp> ({ 1, 300 }));
}

std::vector<Row> roundTripRows()
{
    using DataListEntry = MidiRpcDataListResponse::Entry;
    // Kept by address in the rows, hence static. Rows that pass chunk.data() state the length 2048
    // themselves, and it must not exceed the size made here, or the constructor would read past
    // the end.
    static const Bytes chunk = pattern (2048);
    const std::string longName (255, 'n'); // the longest name a reader keeps

    // One row for each class, so a class with several layouts shows one of them here. Set only
    // what the chosen layout sends: the read-close response with status 0 carries a message but no
    // numbers. The storage sizes 1 << 33 and 1 << 34 need more than 32 bits, and cut to a uint32
    // they would both come back as 0.
    std::vector<Row> rows {
        req<MidiRpcPingRequest>(),
        resp<MidiRpcPingResponse> ({ 0x19, { 0x01, 0x02, 0x10, 0x36, 0x53 }, "Norvane Box" }),
        req<MidiRpcSoftwareVersionRequest>(),
        resp<MidiRpcSoftwareVersionResponse> ({ "beta", "1.10.4" }),
        req<MidiRpcDeviceUIDRequest>(),
        resp<MidiRpcDeviceUIDResponse> ({ 0x89ABCDEF }),
        rawReq<MidiRpcScreenshotRequest> ({ 0x01020304 }),
        resp<MidiRpcScreenshotResponse> ({ 1, 128, 64, pattern (1024) }),
        req<MidiRpcStorageSpaceRequest> (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }),
        resp<MidiRpcStorageSpaceResponse> ({ 0, 1ull << 33, 1ull << 34 }),
        req<MidiRpcTempoReadRequest>(),
        resp<MidiRpcTempoReadResponse> ({ 1, 2, 3, 4, 5, 6 }),
        req<MidiRpcTempoWriteRequest> (MidiRpcTempoWriteRequest::Destination { 2 }, 98.5f),
        resp<MidiRpcTempoWriteResponse> ({ 1 }),
        req<MidiRpcQueryRequest> (std::string ("midi.rpc_file_chunk_size_max")),
        resp<MidiRpcQueryResponse> ({ 3, false, 0, 4096, "" }),

        req<MidiRpcOsUpgradeStartRequest> (uint32_t { 1 << 20 }, "sysex", true),
        resp<MidiRpcOsUpgradeStartResponse> ({ 0, "" }),
        req<MidiRpcOsUpgradeWriteRequest> (4096, static_cast<const void*> (chunk.data()), uint32_t { 2048 }),
        resp<MidiRpcOsUpgradeWriteResponse> ({ 6144, 3, "flash error" }),
        req<MidiRpcOsUpgradeEndRequest> (int8_t { 1 }),
        resp<MidiRpcOsUpgradeEndResponse> ({ 1, "aborted" }),

        req<MidiRpcDataListRequest> (std::string ("/projects"), 3, 4),
        resp<MidiRpcDataListResponse> ({ 1, "", 0, 12, { DataListEntry { "Song", false, 2, 3, 4096, 6, true, true }, DataListEntry { "Kits", true, 1, 1 } } }),
        req<MidiRpcDataReadOpenRequest> (std::string ("/projects/3"), 2048, true),
        resp<MidiRpcDataReadOpenResponse> ({ 1, 11, 4096, true, "" }),
        req<MidiRpcDataReadPartialRequest> (uint32_t { 11 }, uint32_t { 1 }),
        resp<MidiRpcDataReadPartialResponse> ({ 1, "", 11, 2, 3, true, 0, 2048, chunk }),
        req<MidiRpcDataReadCloseRequest> (uint32_t { 11 }),
        resp<MidiRpcDataReadCloseResponse> ({ 0, "bad handle" }),
        req<MidiRpcDataWriteOpenRequest> (std::string ("/soundbanks/A/2"), uint32_t { 4096 }),
        resp<MidiRpcDataWriteOpenResponse> ({ 1, "", 12 }),
        req<MidiRpcDataWritePartialRequest> (uint32_t { 12 }, uint32_t { 0 }, static_cast<const void*> (chunk.data()), uint32_t { 2048 }),
        resp<MidiRpcDataWritePartialResponse> ({ 0, "crc", true }),
        req<MidiRpcDataWriteCloseRequest> (uint32_t { 12 }, uint32_t { 2 }),
        resp<MidiRpcDataWriteCloseResponse> ({ 1, "", 4096, 2 }),
        req<MidiRpcDataMoveRequest> (std::string ("/projects/1"), std::string ("/projects/2")),
        resp<MidiRpcDataMoveResponse> ({ 1, "" }),
        req<MidiRpcDataCopyRequest> (std::string ("/projects/1"), longName),
        resp<MidiRpcDataCopyResponse> ({ 0, "slot in use" }),
        req<MidiRpcDataClearRequest> (std::string ("/projects/1")),
        resp<MidiRpcDataClearResponse> ({ 2, "" }),
        req<MidiRpcDataSwapRequest> (std::string ("/projects/1"), std::string ("/projects/9")),
        resp<MidiRpcDataSwapResponse> ({ 1, "" }),
        req<MidiRpcDataRenameRequest> (std::string ("/projects/1"), std::string ("Night")),
        resp<MidiRpcDataRenameResponse> ({ 0, "" }),
        rawReq<MidiRpcDataSetTagsRequest> ({ "/projects/1", 0x0F }),
        resp<MidiRpcDataSetTagsResponse> ({ 1, "" }),

        rawReq<MidiRpcEnumerateFilesRequest> ({ 9 }),
        resp<MidiRpcEnumerateFilesResponse> ({ { 1, 2, 3, 4 }, { 5, 6, 7, 8 } }),
        req<MidiRpcFsSampleListRamRequest> (int16_t { -300 }, int16_t { 300 }),
        resp<MidiRpcFsSampleListRamResponse> ({ { { 1, 2, 3, true }, { 4, 5, 6, false } }, { { 7, 8, 9 } } }),
        req<MidiRpcFsSampleClearRamRequest> (std::vector<uint16_t> { 1, 258, 65535 }),
        resp<MidiRpcFsSampleClearRamResponse> ({ 0, "busy" }),
        req<MidiRpcFsSampleAssignRequest> (std::string ("/Samples/kick.wav"), -3, 200, true, true, MidiRpcFsSampleAssignRequest::PlaybackMode { 2 }),
        resp<MidiRpcFsSampleAssignResponse> ({ 1, 2, 3 }),
        req<MidiRpcFsSampleMemoryCompactionRequest> (MidiRpcFsSampleMemoryCompactionRequest::Type { 1 }),
        resp<MidiRpcFsSampleMemoryCompactionResponse> ({ 1, 1234 }),
    };
    // The flag tells which version 2 file info request has a build constructor: the sample class
    // does, while the raw one is written from its fields.
    addFileSystemRows<rpc::SampleFs, true> (rows);
    addFileSystemRows<rpc::RawFs, false> (rows);
    // The classes are matched by position: version 2 read and write, then version 1 read and
    // write, each request before its response.
    addTransferRows<MidiRpcFsSampleReadFileV2Request, MidiRpcFsSampleReadFileV2Response, MidiRpcFsSampleWriteFileV2Request,
                    MidiRpcFsSampleWriteFileV2Response, MidiRpcFsSampleReadFileV1Request, MidiRpcFsSampleReadFileV1Response,
                    MidiRpcFsSampleWriteFileV1Request, MidiRpcFsSampleWriteFileV1Response> (rows);
    addTransferRows<MidiRpcFsRawReadFileV2Request, MidiRpcFsRawReadFileV2Response, MidiRpcFsRawWriteFileV2Request,
                    MidiRpcFsRawWriteFileV2Response, MidiRpcFsRawReadFileV1Request, MidiRpcFsRawReadFileV1Response,
                    MidiRpcFsRawWriteFileV1Request, MidiRpcFsRawWriteFileV1Response> (rows);
    return rows;
}
} // namespace

// First matches the table against the catalogue, then sends each row through bytes and back. The
// matching uses EXPECT, so a class without a row is reported and the existing rows still run.
TEST (MessageRoundTrip, EveryClassOfTheCatalogue)
{
    const auto rows = roundTripRows();
    std::map<uint8_t, int> rowsById;
    for (const auto& row : rows)
        ++rowsById[row.id];

    // For an id without a row, operator[] inserts a 0, so a missing class counts 0 and a doubled
    // one 2, and both fail.
    for (const auto& entry : rpcMessageCatalogue())
        EXPECT_EQ (rowsById[entry.id], 1) << entry.className << " needs exactly one round-trip row";
    // Finds a row whose id is not in the catalogue, which the loop above cannot see.
    EXPECT_EQ (rows.size(), rpcMessageCatalogue().size());

    for (const auto& row : rows)
    {
        // Has to come before the trace, which takes its name from the entry. The id is cast to int
        // because a uint8_t would print as a character.
        const auto* entry = findRpcCatalogueEntry (row.id);
        ASSERT_NE (entry, nullptr) << int (row.id);
        SCOPED_TRACE (entry->className);

        const auto built = row.build();
        EXPECT_EQ (built->id, row.id);
        EXPECT_EQ (built->data[4], row.id);
        EXPECT_NE (built->getSeqNr(), 0);
        EXPECT_EQ (built->getAnsweredSeqNr(), entry->direction == RpcDirection::response ? answeredSeqNr : 0);

        // From here the parsing side gets nothing of the built message but this copy of its bytes.
        const auto bytes = built->data;
        auto generic = createGenericRpcMessage (bytes);
        ASSERT_NE (generic, nullptr);
        // The generic message is handed over to the factory, so the checks below use concrete and
        // never generic.
        const auto concrete = createConcreteRpcMessage (std::move (generic));
        ASSERT_NE (concrete, nullptr);
        EXPECT_TRUE (entry->isInstance (*concrete));
        EXPECT_EQ (concrete->data, bytes);
        EXPECT_EQ (concrete->getSeqNr(), built->getSeqNr());
        EXPECT_EQ (concrete->getAnsweredSeqNr(), built->getAnsweredSeqNr());
        // The position counts from the start of the message, header included. This finds a reader
        // that skips a field whose value equals the default: the delete-directory response holds a
        // single 0, and skipping it would still give equal records.
        EXPECT_EQ (concrete->readPos, static_cast<int32_t> (bytes.size())) << "every byte is read";
        EXPECT_TRUE (row.same (*built, *concrete));
        if (entry->direction == RpcDirection::response)
        {
            // The parsed record builds the same payload again.
            ASSERT_NE (entry->rebuild, nullptr);
            // Starts from the parsed object, so a value lost in parsing shows up as a different
            // payload. The new message's own sequence number is not compared.
            const auto rebuilt = entry->rebuild (*concrete);
            EXPECT_TRUE (entry->isInstance (*rebuilt));
            EXPECT_EQ (hex (payloadOf (*rebuilt)), hex (payloadOf (*built)));
            EXPECT_EQ (rebuilt->getAnsweredSeqNr(), answeredSeqNr);
        }
        else
            EXPECT_EQ (entry->rebuild, nullptr);
        // Only its own class claims the message.
        for (const auto& other : rpcMessageCatalogue())
            if (other.id != row.id)
                EXPECT_FALSE (other.isInstance (*concrete)) << other.className;
    }
}

// The catalogue holds 61 pairs, which makes 122 entries. Adding a command changes these totals,
// and the count of sent requests if it is sent.
TEST (MessageCatalogue, HoldsTheSixtyOneCommands)
{
    const auto catalogue = rpcMessageCatalogue();
    ASSERT_EQ (catalogue.size(), 122u);
    std::set<uint8_t> ids;
    int requests = 0, sent = 0;
    for (const auto& entry : catalogue)
    {
        // A set drops duplicates, so a final size of 122 proves that no two entries share an id.
        ids.insert (entry.id);
        const bool response = (entry.id & 0x80) != 0;
        EXPECT_EQ (entry.direction, response ? RpcDirection::response : RpcDirection::request) << entry.className;
        const std::string name = entry.className;
        EXPECT_EQ (name.rfind ("MidiRpc", 0), 0u);
        EXPECT_TRUE (name.ends_with (response ? "Response" : "Request")) << name;
        if (! response)
        {
            ++requests;
            sent += entry.sent ? 1 : 0;
            // A response has its request's id with the top bit set, as 0x19 is answered by 0x99.
            // Both entries of a pair must agree on the sent flag, so counting it on the requests
            // alone is enough.
            const auto* answer = findRpcCatalogueEntry (entry.id | 0x80);
            ASSERT_NE (answer, nullptr);
            EXPECT_EQ (answer->sent, entry.sent);
        }
    }
    EXPECT_EQ (ids.size(), 122u);
    EXPECT_EQ (requests, 61);
    EXPECT_EQ (sent, 61 - 8); // 0x04, 0x13, 0x32, 0x35, 0x38, 0x42, 0x45 and 0x5F are not sent

    // The unused ids belong to no class.
    for (int id = 0; id < 256; ++id)
    {
        // Without the direction bit, one range covers requests and responses: 0x0A to 0x0F also
        // stands for 0x8A to 0x8F. The loop counter is an int because a uint8_t would wrap from
        // 255 to 0 and never end the loop.
        const int low = id & 0x7F;
        // Of the 128 low values, 2 + 6 + 6 + 6 + 7 + 8 + 32 = 67 are holes, which leaves the 61
        // commands.
        const bool hole = id == 0x00 || id == 0x08 || (low >= 0x0A && low <= 0x0F) || (low >= 0x1A && low <= 0x1F)
            || (low >= 0x2A && low <= 0x2F) || (low >= 0x39 && low <= 0x3F) || (low >= 0x48 && low <= 0x4F)
            || low >= 0x60 || low == 0x00 || low == 0x08;
        // Comparing the two conditions fails both ways: when a hole gains a class and when a used
        // id loses its own.
        EXPECT_EQ (findRpcCatalogueEntry (static_cast<uint8_t> (id)) == nullptr, hole) << id;
    }
}
