// Golden byte vectors for a representative request and response of every wire shape. Every
// vector is written by hand from the protocol's payload tables; the CRC-32 constants were
// computed outside this code base (zlib's crc32 started from 0xFFFFFFFF). Each case checks both directions: the build constructor writes exactly these
// payload bytes, and the factory parses them back into the class and the record.

#include <functional>

#include "message_test_support.h"

using namespace norvane;
using namespace ferrin::testing;

namespace
{
// One row of the golden table. The two std::function members hide the message class, so rows for
// unrelated classes can sit in one vector; the concrete class is known only inside the lambdas
// that request, parsedRequest and response create. The test runs build first, then parses payload,
// and hands both results to check.
struct GoldenCase
{
    std::string name;
    // Taken from the class's commandId. Its top bit separates the directions: the test treats an
    // id with 0x80 set as a response, and expects an answered sequence number for those alone.
    uint8_t id;
    // Only the payload; the header bytes data[2] to data[4] are checked apart from it. Numbers of
    // several bytes stand high byte first, so the uint16 0x0203 is written 0x02, 0x03.
    Bytes payload;
    std::function<std::shared_ptr<MidiRpcMessage>()> build; // empty for requests parsed only
    // Called once the parsed message is known to be non-null. The built pointer is null for a row
    // without a build function, so a check may dereference it only if its maker always sets build,
    // as request does. The other two makers leave that parameter unnamed and compare with a
    // captured copy instead.
    std::function<void (const std::shared_ptr<MidiRpcMessage>& parsed, const MidiRpcMessage* built)> check;
};

// The sequence number that the response rows claim to answer. It has to stay below 256, because
// the test expects data[2] to be 0 and data[3] to hold the whole value, here 00 07. It must not be
// 0 either, since 0 is what the test expects of requests and a forgotten number would then go
// unnoticed.
constexpr uint16_t answered = 0x0007;

// A request built with its build constructor; parsed, its fields equal those built.
template <class T, class... A> GoldenCase request (std::string name, Bytes payload, A... args)
{
    // The lambda copies the arguments, but a pointer is copied as a pointer only, so what it
    // points to has to outlive the row. The deduced types reach the constructor unchanged and pick
    // the overload, which is why rows spell out types such as uint32_t { 10 }. With
    // MidiRpcFsSampleAssignRequest, a leading std::string gives a payload that starts with 0, two
    // leading uint32_t values give 1, and 5, 44 with a PlaybackMode gives 2.
    return { std::move (name), T::commandId, std::move (payload), [=] { return std::make_shared<T> (args...); },
             [] (const std::shared_ptr<MidiRpcMessage>& parsed, const MidiRpcMessage* built) {
                 // The reference form of dynamic_cast throws std::bad_cast when the object is not
                 // a T, so a wrong class cannot pass as equal. Comparing fields shows that the
                 // parser recovers the values the constructor was given; the bytes have their own
                 // check in the test.
                 EXPECT_TRUE (as<T> (parsed).fields() == dynamic_cast<const T&> (*built).fields());
             } };
}

// A request that the system never builds: only parsed, into the fields given.
template <class T> GoldenCase parsedRequest (std::string name, Bytes payload, typename T::Fields expected)
{
    // The null build makes the test skip its whole building half, header checks included. With no
    // built object to compare against, the expected fields have to be written out in the row.
    return { std::move (name), T::commandId, std::move (payload), nullptr,
             [expected] (const std::shared_ptr<MidiRpcMessage>& parsed, const MidiRpcMessage*) {
                 EXPECT_TRUE (as<T> (parsed).fields() == expected);
             } };
}

// A response: built from the record (answering seqNr 7) and parsed back into the same record.
template <class T> GoldenCase response (std::string name, Bytes payload, typename T::Data record)
{
    // Each lambda holds its own copy of the record, so building cannot alter what the check
    // compares with. The record must therefore contain what the parser will give back, computed
    // members included: the raw read-file row states crc 0x5502A6F0, the value the constructor
    // works out from 1, 2, 3. With 0 there, the row would fail although the bytes are right.
    return { std::move (name), T::commandId, std::move (payload), [record] { return std::make_shared<T> (record, answered); },
             [record] (const std::shared_ptr<MidiRpcMessage>& parsed, const MidiRpcMessage*) {
                 EXPECT_TRUE (as<T> (parsed).getData() == record);
             } };
}

using DataListEntry = MidiRpcDataListResponse::Entry;
using PurgeFlag = MidiRpcFsSampleClearRamRequest::PurgeFlag;
using PlaybackMode = MidiRpcFsSampleAssignRequest::PlaybackMode;

// The four bytes of each checksum in wire order, high byte first. crcOfAABBCC is the 0xBEF3DEA1
// and crcOf010203 the 0x5502A6F0 that the records below use as numbers. An empty block leaves the
// start value as it is, so the write-file row with no data has FF FF FF FF in this place.
const Bytes crcOf01020304 { 0x68, 0x87, 0xDB, 0x2E };
const Bytes crcOfAABB { 0xF7, 0xA4, 0xC1, 0x98 };
const Bytes crcOfAABBCC { 0xBE, 0xF3, 0xDE, 0xA1 };
const Bytes crcOf010203 { 0x55, 0x02, 0xA6, 0xF0 };

// Makes a new table on each call. Use request for a class with a build constructor, parsedRequest
// for one that is only parsed, and response for an answer. The name of a row appears only in
// failure output, so it can describe the layout or the case that the row covers.
std::vector<GoldenCase> goldenCases()
{
    // Static because the rows outlive this function while their build lambdas keep only the
    // address. With automatic arrays the pointers would dangle by the time the test calls build.
    // The same holds for the two arrays below.
    static const uint8_t bytes01020304[] = { 1, 2, 3, 4 };
    // Used by the data write row with length 2. In that message the checksum stands before the
    // length, the other way round from the raw and sample file writes, where length and offset
    // come first.
    static const uint8_t bytesAABB[] = { 0xAA, 0xBB };
    // Used by the raw write-file row, whose constructor takes handle, offset, pointer and length,
    // while the wire carries handle, length, offset, checksum and block. The row has offset 16 and
    // length 3, so exchanging the two would swap 00 00 00 03 and 00 00 00 10 in the payload.
    static const uint8_t bytes010203[] = { 1, 2, 3 };

    // Records follow the member order of the class, which may differ from the wire: the tempo read
    // row sends 1, 2, 3, 4, 5 and its record holds 2, 1, 3, 4, 5. A written tempo is bpm times
    // 120, so 98.5 becomes 11820, or 0x2E2C. In a data list, an entry of kind 2 goes on with two
    // uint32, a uint16 and two flags, kind 1 with a single uint32, and kind 0 ends at the kind
    // byte. Many responses change layout with their first byte, so they have an ok row and a
    // not-ok row.
    return {
        // ---- identity, query, tempo, storage ----
        request<MidiRpcPingRequest> ("empty request", {}),
        response<MidiRpcPingResponse> ("ping: uint8, count, block(count), cstring",
                                       { 0x42, 0x03, 0x01, 0x02, 0x53, 'B', 'o', 'x', 0x00 }, { 0x42, { 0x01, 0x02, 0x53 }, "Box" }),
        response<MidiRpcSoftwareVersionResponse> ("two cstrings", { 'b', 0x00, '1', '.', '2', 0x00 }, { "b", "1.2" }),
        response<MidiRpcDeviceUIDResponse> ("uint32", { 0xCA, 0xFE, 0xBA, 0xBE }, { 0xCAFEBABE }),
        parsedRequest<MidiRpcScreenshotRequest> ("screenshot request, uint32 aux", { 0x00, 0x00, 0x01, 0x07 }, { 0x107 }),
        response<MidiRpcScreenshotResponse> ("uint8, uint16, uint16, uint32 length, block",
                                             { 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB },
                                             { 0x01, 0x0203, 0x0405, { 0xAA, 0xBB } }),
        request<MidiRpcStorageSpaceRequest> ("uint8 enum", { 0x01 }, MidiRpcStorageSpaceRequest::StorageTypeId { 1 }),
        response<MidiRpcStorageSpaceResponse> ("uint8, uint64, uint64",
                                               { 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00 },
                                               { 0x07, 0x0102030405060708ull, 0x1000 }),
        response<MidiRpcTempoReadResponse> ("tempo read: w1 to aux3, w2 to aux2",
                                            { 0x00, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5 }, { 0, 2, 1, 3, 4, 5 }),
        request<MidiRpcTempoWriteRequest> ("tempo write 120 bpm", { 0x00, 0x00, 0x00, 0x38, 0x40 },
                                           MidiRpcTempoWriteRequest::Destination { 0 }, 120.0f),
        request<MidiRpcTempoWriteRequest> ("tempo write 98.5 bpm", { 0x03, 0x00, 0x00, 0x2E, 0x2C },
                                           MidiRpcTempoWriteRequest::Destination { 3 }, 98.5f),
        response<MidiRpcTempoWriteResponse> ("ok alone", { 0x01 }, { 1 }),
        request<MidiRpcQueryRequest> ("cstring", { 'a', 'b', 0x00 }, std::string ("ab")),
        response<MidiRpcQueryResponse> ("query bool8", { 0x01, 0x01 }, { 1, true, 0, 0, "" }),
        response<MidiRpcQueryResponse> ("query int64", { 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE }, { 2, false, -2, 0, "" }),
        response<MidiRpcQueryResponse> ("query uint64", { 0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 },
                                        { 3, false, 0, 0x0102030405060708ull, "" }),
        response<MidiRpcQueryResponse> ("query cstring", { 0x04, 'o', 'n', 0x00 }, { 4, false, 0, 0, "on" }),
        response<MidiRpcQueryResponse> ("query unknown type", { 0x05 }, { 5, false, 0, 0, "" }),

        // ---- OS upgrade ----
        request<MidiRpcOsUpgradeStartRequest> ("uint32, cstring, bool8", { 0x01, 0x02, 0x03, 0x04, 's', 'y', 's', 'e', 'x', 0x00, 0x01 },
                                               uint32_t { 0x01020304 }, "sysex", true),
        response<MidiRpcOsUpgradeStartResponse> ("status, message", { 0x00, 'o', 'k', 0x00 }, { 0, "ok" }),
        request<MidiRpcOsUpgradeWriteRequest> ("crc32, length, int32 offset, block",
                                               concat ({ crcOf01020304, { 0, 0, 0, 4 }, { 0, 0, 0x08, 0 }, { 1, 2, 3, 4 } }), 2048,
                                               static_cast<const void*> (bytes01020304), uint32_t { 4 }),
        response<MidiRpcOsUpgradeWriteResponse> ("uint32 before the status", { 0x00, 0x00, 0x08, 0x00, 0x02, 'c', 'r', 'c', 0x00 },
                                                 { 0x800, 2, "crc" }),
        request<MidiRpcOsUpgradeEndRequest> ("signed byte", { 0xFF }, int8_t { -1 }),
        response<MidiRpcOsUpgradeEndResponse> ("status with empty message", { 0x03, 0x00 }, { 3, "" }),

        // ---- data store ----
        request<MidiRpcDataListRequest> ("path, range, aux 0", { '/', 'p', 0x00, 0, 0, 0, 3, 0, 0, 0, 4, 0x00 }, std::string ("/p"), 3, 4),
        request<MidiRpcDataListRequest> ("path alone: range 0 0", { '/', 'p', 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00 }, std::string ("/p")),
        response<MidiRpcDataListResponse> (
            "data list ok: kinds 2, 1 and 0",
            concat ({ { 0x01, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3 },
                      { 'a', 0x00, 0x00, 0x02, 0, 0, 0, 3, 0, 0, 1, 0, 0x00, 0x06, 0x01, 0x00 },
                      { 'f', 0x00, 0x01, 0x01, 0, 0, 0, 4 },
                      { 'z', 0x00, 0x00, 0x00 } }),
            { 1, "", 1, -2, { DataListEntry { "a", false, 2, 3, 256, 6, true, false }, DataListEntry { "f", true, 1, 4 }, DataListEntry { "z" } } }),
        response<MidiRpcDataListResponse> ("data list not ok", { 0x00, 'n', 'o', 0x00 }, { 0, "no", 0, 0, {} }),
        request<MidiRpcDataReadOpenRequest> ("path, uint32, bool8", { '/', 'x', 0x00, 0, 0, 0x08, 0, 0x01 }, std::string ("/x"), 2048, true),
        response<MidiRpcDataReadOpenResponse> ("read open ok", { 0x01, 0, 0, 0, 5, 0, 0, 0x10, 0, 0x01 }, { 1, 5, 0x1000, true, "" }),
        response<MidiRpcDataReadOpenResponse> ("read open not ok", { 0x00, 'n', 'f', 0x00 }, { 0, 0, 0, false, "nf" }),
        request<MidiRpcDataReadPartialRequest> ("two uint32", { 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 5 }, uint32_t { 0x11223344 }, uint32_t { 5 }),
        response<MidiRpcDataReadPartialResponse> ("read partial ok: crc and block",
                                                  concat ({ { 0x01, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0x01 }, crcOfAABBCC, { 0, 0, 0, 3, 0xAA, 0xBB, 0xCC } }),
                                                  { 1, "", 5, 6, 7, true, 0xBEF3DEA1, 3, { 0xAA, 0xBB, 0xCC } }),
        response<MidiRpcDataReadPartialResponse> ("read partial not ok", { 0x00, 'e', 0x00 }, { 0, "e", 0, 0, 0, false, 0, 0, {} }),
        request<MidiRpcDataReadCloseRequest> ("handle", { 0, 0, 0, 9 }, uint32_t { 9 }),
        response<MidiRpcDataReadCloseResponse> ("read close ok", { 0x01, 0, 0, 0, 2, 0, 0, 0, 3 }, { 1, "", 2, 3 }),
        response<MidiRpcDataReadCloseResponse> ("read close not ok", { 0x00, 'x', 0x00 }, { 0, "x" }),
        request<MidiRpcDataWriteOpenRequest> ("size before path", { 0, 0, 0x01, 0x2C, '/', 'x', 0x00 }, std::string ("/x"), uint32_t { 300 }),
        response<MidiRpcDataWriteOpenResponse> ("write open ok", { 0x01, 0, 0, 0, 9 }, { 1, "", 9 }),
        response<MidiRpcDataWriteOpenResponse> ("write open not ok", { 0x00, 'x', 0x00 }, { 0, "x" }),
        request<MidiRpcDataWritePartialRequest> ("handle, index, crc, length, block",
                                                 concat ({ { 0, 0, 0, 7, 0, 0, 0, 1 }, crcOfAABB, { 0, 0, 0, 2, 0xAA, 0xBB } }), uint32_t { 7 },
                                                 uint32_t { 1 }, static_cast<const void*> (bytesAABB), uint32_t { 2 }),
        response<MidiRpcDataWritePartialResponse> ("write partial ok: three uint32", { 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3 }, { 1, "", false, 1, 2, 3 }),
        response<MidiRpcDataWritePartialResponse> ("write partial not ok: message then a byte", { 0x00, 'x', 0x00, 0x01 }, { 0, "x", true }),
        request<MidiRpcDataWriteCloseRequest> ("handle, count", { 0, 0, 0, 7, 0, 0, 0, 3 }, uint32_t { 7 }, uint32_t { 3 }),
        response<MidiRpcDataWriteCloseResponse> ("write close ok", { 0x01, 0, 0, 0, 1, 0, 0, 0, 2 }, { 1, "", 1, 2 }),
        response<MidiRpcDataWriteCloseResponse> ("write close not ok", { 0x00, 'x', 0x00 }, { 0, "x" }),
        request<MidiRpcDataMoveRequest> ("two cstrings", { '/', 'a', 0x00, '/', 'b', 0x00 }, std::string ("/a"), std::string ("/b")),
        request<MidiRpcDataRenameRequest> ("path, new name", { '/', 'a', 0x00, 'n', 0x00 }, std::string ("/a"), std::string ("n")),
        request<MidiRpcDataClearRequest> ("one cstring", { '/', 'a', 0x00 }, std::string ("/a")),
        response<MidiRpcDataMoveResponse> ("slot operation ok", { 0x01 }, { 1, "" }),
        response<MidiRpcDataSwapResponse> ("slot operation not ok", { 0x00, 'x', 0x00 }, { 0, "x" }),
        parsedRequest<MidiRpcDataSetTagsRequest> ("path, uint32 tags", { '/', 'a', 0x00, 0, 0, 0, 5 }, { "/a", 5 }),

        // ---- folders, files, look-ups ----
        request<MidiRpcFsSampleReadDirRequest> ("fs path", { '/', 0x00 }, std::string ("/")),
        response<MidiRpcFsSampleReadDirResponse> ("listing of two entries",
                                                  { 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0x10, 0x01, 0x44, 'd', 0x00,
                                                    0, 0, 0, 5, 0, 0, 0, 6, 0x00, 0x46, 'f', '.', 'w', 'a', 'v', 0x00 },
                                                  { { 0x01020304, 0x10, true, 0x44, "d" }, { 5, 6, false, 0x46, "f.wav" } }),
        response<MidiRpcFsRawReadDirResponse> ("empty listing", {}, {}),
        response<MidiRpcFsRawCreateDirResponse> ("fs ok alone", { 0x01 }, { 1 }),
        request<MidiRpcFsRawRenameFileRequest> ("old path, new path", { '/', 'a', 0x00, '/', 'b', 0x00 }, std::string ("/a"), std::string ("/b")),
        response<MidiRpcFsSampleGetFileInfoFromPathV1Response> ("ok, size, hash", { 0x01, 0, 0, 0, 0x10, 0, 0, 0xAB, 0xCD }, { 1, 0x10, 0xABCD }),
        request<MidiRpcFsSampleGetFileInfoFromHashAndSizeRequest> ("hash, size", { 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0x10 },
                                                                   uint32_t { 0xDEADBEEF }, uint32_t { 16 }),
        response<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse> ("ok, size, hash, path", { 0x01, 0, 0, 0, 0x10, 0, 0, 0xAB, 0xCD, '/', 's', 0x00 },
                                                                  { 1, 0x10, 0xABCD, "/s" }),
        response<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> ("not found still reads the path", { 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00 },
                                                                     { 0, 0, 0, "" }),
        parsedRequest<MidiRpcFsRawGetFileInfoFromPathV2Request> ("raw info v2 request, parsed only", { '/', 'r', 0x00 },
                                                                 rpc::PathFields ("/r")),
        response<MidiRpcFsSampleOpenFileForReadResponse> ("status, handle, size", { 0x02, 0, 0, 0, 3, 0, 0, 0, 0x20 }, { 2, 3, 0x20 }),
        request<MidiRpcFsSampleCloseFileReaderRequest> ("fs handle", { 0, 0, 0, 3 }, uint32_t { 3 }),
        response<MidiRpcFsRawCloseFileReaderResponse> ("two uint32, no status", { 0, 0, 0, 1, 0, 0, 0, 2 }, { 1, 2 }),
        request<MidiRpcFsSampleOpenFileForWriteRequest> ("open for write /a 10", { 0x00, 0x00, 0x00, 0x0A, 0x2F, 0x61, 0x00 },
                                                         std::string ("/a"), uint32_t { 10 }),
        response<MidiRpcFsSampleOpenFileForWriteResponse> ("ok, handle", { 0x01, 0, 0, 0, 3 }, { 1, 3 }),
        request<MidiRpcFsRawCloseFileWriterRequest> ("handle, size", { 0, 0, 0, 3, 0, 0, 0, 10 }, uint32_t { 3 }, uint32_t { 10 }),
        response<MidiRpcFsRawCloseFileWriterResponse> ("ok, aux, aux2", { 0x01, 0, 0, 0, 2, 0, 0, 0, 3 }, { 1, 2, 3 }),

        // ---- reading and writing blocks ----
        request<MidiRpcFsSampleReadFileV2Request> ("handle, length before offset", { 0, 0, 0, 3, 0, 0, 0x02, 0, 0, 0, 0x04, 0 },
                                                   uint32_t { 3 }, int32_t { 512 }, int32_t { 1024 }),
        response<MidiRpcFsRawReadFileV2Response> ("read file ok: size, offset, crc, block",
                                                  concat ({ { 0x01, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x04, 0 }, crcOf010203, { 1, 2, 3 } }),
                                                  { 1, 3, 0, "", 3, 0x400, 0x5502A6F0, { 1, 2, 3 } }),
        response<MidiRpcFsSampleReadFileV2Response> ("read file not ok: message after aux", { 0x00, 0, 0, 0, 3, 0, 0, 0, 9, 'b', 'a', 'd', 0x00 },
                                                     { 0, 3, 9, "bad", 0, 0, 0, {} }),
        parsedRequest<MidiRpcFsSampleReadFileV1Request> ("read v1 request, parsed only", { 0, 0, 0, 3, 0, 0, 0, 0x10, 0, 0, 0, 0x20 },
                                                         rpc::ReadFileV1Fields (3, 16, 32)),
        response<MidiRpcFsRawReadFileV1Response> ("read v1: every field always, block whatever ok",
                                                  { 0x00, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0xAA, 0xBB }, { 0, 2, 2, 3, 4, { 0xAA, 0xBB } }),
        request<MidiRpcFsRawWriteFileV2Request> ("write file: handle, length, offset, crc, block",
                                                 concat ({ { 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0x10 }, crcOf010203, { 1, 2, 3 } }), uint32_t { 3 },
                                                 int32_t { 16 }, static_cast<const void*> (bytes010203), uint32_t { 3 }),
        request<MidiRpcFsSampleWriteFileV2Request> ("write file with no data: crc FFFFFFFF",
                                                    { 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF }, uint32_t { 3 },
                                                    int32_t { 16 }, static_cast<const void*> (nullptr), uint32_t { 0 }),
        response<MidiRpcFsSampleWriteFileV2Response> ("write file ok", { 0x01, 0, 0, 0, 7 }, { 1, 7, {}, false, 0 }),
        response<MidiRpcFsRawWriteFileV2Response> ("write file not ok: message, retry, aux2", { 0x00, 0, 0, 0, 7, 'x', 0x00, 0x01, 0, 0, 0, 9 },
                                                   { 0, 7, "x", true, 9 }),
        parsedRequest<MidiRpcFsRawWriteFileV1Request> ("write v1 request, parsed only", { 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0x10, 9, 8 },
                                                       { 3, 16, { 9, 8 } }),
        response<MidiRpcFsSampleWriteFileV1Response> ("write v1: ok, aux", { 0x01, 0, 0, 0, 7 }, { 1, 7 }),

        // ---- sample memory ----
        parsedRequest<MidiRpcEnumerateFilesRequest> ("enumerate request, parsed only", { 0x05 }, { 5 }),
        response<MidiRpcEnumerateFilesResponse> ("16-byte records", { 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4 }, { { 1, 2, 3, 4 } }),
        request<MidiRpcFsSampleListRamRequest> ("list ram without arguments", { 0xFF, 0xFF, 0xFF, 0xFF }),
        request<MidiRpcFsSampleListRamRequest> ("list ram (1, -2)", { 0x00, 0x01, 0xFF, 0xFE }, int16_t { 1 }, int16_t { -2 }),
        response<MidiRpcFsSampleListRamResponse> ("two counted lists",
                                                  { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 0x01, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 5, 0, 6 },
                                                  { { { 1, 2, 3, true } }, { { 4, 5, 6 } } }),
        request<MidiRpcFsSampleClearRamRequest> ("clear ram by list", { 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x02 }, std::vector<uint16_t> { 1, 258 }),
        request<MidiRpcFsSampleClearRamRequest> ("clear ram by flag", { 0x01, 0x02 }, PurgeFlag { 2 }),
        response<MidiRpcFsSampleClearRamResponse> ("clear ram not ok", { 0x00, 'x', 0x00 }, { 0, "x" }),
        request<MidiRpcFsSampleAssignRequest> ("assign by path", { 0x00, 0x2F, 0x73, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x00 },
                                               std::string ("/s"), 1, 2, true, false, PlaybackMode { 0 }),
        request<MidiRpcFsSampleAssignRequest> ("assign by hash and size", { 0x01, 0, 0, 0, 10, 0, 0, 0, 20, 0x03, 0x00, 0x04, 0x00, 0x01, 0x02 },
                                               uint32_t { 10 }, uint32_t { 20 }, 3, 4, false, true, PlaybackMode { 2 }),
        request<MidiRpcFsSampleAssignRequest> ("assign by neither", { 0x02, 0x05, 0x00, 0x2C, 0x00, 0x00, 0x01 }, 5, 44, PlaybackMode { 1 }),
        request<MidiRpcFsSampleAssignRequest> ("assign poll", { 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00 }, AssignPollId { 7 }),
        response<MidiRpcFsSampleAssignResponse> ("ok, uint8, uint32", { 0x01, 0x02, 0, 0, 0, 3 }, { 1, 2, 3 }),
        request<MidiRpcFsSampleMemoryCompactionRequest> ("compaction type", { 0x02 }, MidiRpcFsSampleMemoryCompactionRequest::Type { 2 }),
        response<MidiRpcFsSampleMemoryCompactionResponse> ("ok, uint32", { 0x01, 0, 0, 0, 5 }, { 1, 5 }),
    };
}
} // namespace

// The two halves do not feed each other: parsing starts from the handwritten payload, not from the
// built object's bytes, so a mistake made alike in writer and reader cannot cancel itself out. A
// failed ASSERT leaves the test at once, and the remaining rows are not run; a failed EXPECT lets
// the row and the loop go on.
TEST (MessageGoldenVectors, BuildWritesAndFactoryParsesTheTablesBytes)
{
    for (const auto& c : goldenCases())
    {
        // All rows share the checks below, so the line of a failure does not tell which row
        // failed. The trace adds the name to each failure raised in this pass, those inside the
        // check lambdas included.
        SCOPED_TRACE (c.name);
        std::shared_ptr<MidiRpcMessage> built;
        // An empty std::function converts to false, and calling it would throw
        // std::bad_function_call. Rows from parsedRequest go straight to the parsing half with
        // built still null.
        if (c.build)
        {
            built = c.build();
            ASSERT_NE (built, nullptr);
            EXPECT_EQ (built->id, c.id);
            // The id is held twice, as a member and as byte 4 of the raw message. Both are
            // compared because a constructor could set one and miss the other.
            EXPECT_EQ (built->data[4], c.id);
            EXPECT_EQ (hex (payloadOf (*built)), hex (c.payload));
            const bool isResponse = (c.id & 0x80) != 0;
            EXPECT_EQ (built->getAnsweredSeqNr(), isResponse ? answered : 0);
            // The raw bytes are checked besides the getter, since a getter with the same byte
            // order mistake as the writer would hide it. Written low byte first, 0x0007 would put
            // 7 in data[2] and fail here.
            EXPECT_EQ (built->data[2], 0);
            EXPECT_EQ (built->data[3], isResponse ? answered : 0);
        }
        // Runs for rows with and without a build function, and takes nothing from the built
        // message.
        const auto parsed = receive (c.id, c.payload);
        ASSERT_NE (parsed, nullptr);
        const auto* entry = findRpcCatalogueEntry (c.id);
        ASSERT_NE (entry, nullptr);
        // Asks the catalogue whether the object is of the class registered for this id. It stands
        // before the check so that a factory returning another class is reported by class name
        // first.
        EXPECT_TRUE (entry->isInstance (*parsed)) << entry->className;
        c.check (parsed, built.get());
    }
}

// Variant 2 is the form built from neither a path nor a hash. The object keeps valueB whole, but
// of its two wire bytes the upper one is written as 0: 300 is 0x012C, and only 0x2C remains. Built
// and parsed requests then disagree on valueB, so the golden row for this variant uses 44, a value
// that fits in one byte.
TEST (MessageGoldenVectors, VariantTwoKeepsOnlyTheLowByteOfValueB)
{
    // valueB 300 travels as 00 2C.
    const MidiRpcFsSampleAssignRequest request (5, 300, MidiRpcFsSampleAssignRequest::PlaybackMode { 1 });
    EXPECT_EQ (hex (payloadOf (request)), hex ({ 0x02, 0x05, 0x00, 0x2C, 0x00, 0x00, 0x01 }));
    EXPECT_EQ (request.valueB, 300);
    // The lost 0x0100 cannot be recovered from the bytes, so the parser returns 300 - 256 = 44.
    EXPECT_EQ (as<MidiRpcFsSampleAssignRequest> (receive (0x19, payloadOf (request))).valueB, 44);
}

// The crc in the record, 0x12345678, does not belong to its data. If the constructor copied it,
// the wrong number would show in getData and as 12 34 56 78 in the payload, so both are checked.
TEST (MessageGoldenVectors, ReadFileResponseBuiltFromARecordComputesItsOwnCrc)
{
    // The record passed in is not changed; the new object's crc is that of data.
    MidiRpcReadFileResponse::Data record { 1, 3, 0, "", 3, 0x400, 0x12345678, { 1, 2, 3 } };
    const MidiRpcFsSampleReadFileV2Response rebuilt (record);
    EXPECT_EQ (record.crc, 0x12345678u);
    EXPECT_EQ (rebuilt.getData().crc, 0x5502A6F0u);
    // Since ok is 1, the empty message of the record has no byte here, not even a terminator:
    // after the words 3 and 0 come size 3, offset 0x400, the checksum and the block.
    EXPECT_EQ (hex (payloadOf (rebuilt)), hex (concat ({ { 0x01, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x04, 0 }, crcOf010203, { 1, 2, 3 } })));

    // The intermediate base takes the id.
    const MidiRpcReadFileResponse viaBase (0xB7, record);
    EXPECT_EQ (viaBase.id, 0xB7);
    // Equal payloads show that the layout and the checksum come from the shared base and that the
    // id has no part in them. A change to the base therefore reaches the classes derived from it.
    EXPECT_EQ (payloadOf (viaBase), payloadOf (rebuilt));
}
