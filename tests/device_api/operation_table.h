/*
 * Turns calls with different arguments and answer types into rows of one type, so a test can loop
 * over them and treat them alike. makeRow wraps each call in a function that takes only the
 * device, and statusOf reduces whatever the call wrote to an optional status. replyOf builds the
 * matching answer, and the row's Kind says how a refusal built there should show in the blocking
 * result. DEVICE_OPERATION generates the calls for makeRow, and operationTable collects the rows
 * and then adjusts two of them by position. Each call to operationTable builds a new vector, so a
 * test may change its copy freely.
 */
#pragma once

// Every remote operation of the device interface as a row: the command it sends, how its blocking
// form turns an answer into a result, the ids its support test asks, and a reply builder. Shared by
// the tests over the scripted worker and the end-to-end tests over the real transports.

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device_api/rpc_device_ifc.h"
#include "testing/scripted_worker.h"

namespace device_api_tests
{
using namespace norvane;
using namespace norvane::midi_rpc;

// What a refusal does to the RpcCallResult of the blocking call. A wrong kind on a row makes the
// tests expect the wrong result, and it also picks the log prefix for rows made with
// DEVICE_OPERATION.
enum class Kind
{
    // Any answer that arrives gives an ok result, even one whose status byte is 0. The caller has
    // to look at the out parameter to see a refusal.
    passThrough,
    // A refusal fails the result, and the error is the message the device sent along.
    statusWithMessage,
    // A refusal fails the result with the text "Device failed with operation", whatever the device
    // sent.
    statusWithFixedText
};

// replyOf puts this text into refusals, and the tests expect it back as the error of
// statusWithMessage rows, so both sides have to use this one constant.
inline constexpr const char* refusalText = "Slot is write protected";

// What is left of a blocking call once its typed out parameter is gone, so that rows with
// different answer types can be compared in the same way.
struct Outcome
{
    RpcCallResult result;
    std::optional<int> status; // the status byte the out parameter received, where it has one
};

// The callables take the interface and not a concrete device, and they keep no state between
// calls, so one row can be run many times and on different devices.
struct OperationRow
{
    // For rows made with DEVICE_OPERATION this is the source text of the blocking call, such as
    // "fsReadDir (path, out)". It shows the names of the arguments, not their values.
    std::string name;
    // Not unique in the table: 0x19 has four rows, one for each form of fsAssign.
    uint8_t commandId = 0;
    Kind kind = Kind::passThrough;
    // Operations that work in steps list the ids of the whole group. Opening, reading and closing
    // a sample file each carry 0x30, 0x36 and 0x31, because one support test covers all three.
    std::vector<uint8_t> supportIds;
    // The start of the line expected in the log when the call ends in an exception; the
    // exception's own text follows it.
    std::string exceptionLogPrefix;
    // For exceptions that are not std::runtime_error (the broken promise), where it differs.
    std::string otherExceptionLogPrefix;
    // Check it before use: calling an empty std::function throws std::bad_function_call.
    std::function<bool (RpcDeviceIfc&)> supportTest; // empty for Ping and SoftwareVersion
    // Supplies its own out parameter and fixed arguments, and returns what came of the call as an
    // Outcome.
    std::function<Outcome (RpcDeviceIfc&)> blocking;
    // Waits for the future and drops its value. An exception held by the future leaves this
    // function, so a test can check for it.
    std::function<void (RpcDeviceIfc&)> asyncAndGet;
    // The answer a device gives to the request, succeeding or refusing, as received.
    std::function<std::shared_ptr<MidiRpcMessage> (const MidiRpcMessage& request, bool succeed)> reply;
};

// gtest finds this through the argument's namespace, so it has to stay in the same one as
// OperationRow. Without it, a failing parameterised test would print the row as raw bytes.
inline void PrintTo (const OperationRow& row, std::ostream* os)
{
    *os << row.name;
}

// Reads the status out of whatever type a call writes: a bare byte, a record with ok, or a record
// with status. Everything else gives nullopt. The machine UID is a uint32_t and so is not mistaken
// for a status.
template <class Out>
std::optional<int> statusOf (const Out& out)
{
    // The choice has to be made at compile time, since out.ok does not compile for a type without
    // that member. A record with both members reports ok.
    if constexpr (std::is_same_v<Out, uint8_t>)
        return out;
    else if constexpr (requires { out.ok; })
        return out.ok;
    else if constexpr (requires { out.status; })
        return out.status;
    else
        return std::nullopt;
}

// Builds the answer to one request. A record without ok, status or message comes out the same for
// success and refusal, so such an operation has no way to show a refusal.
template <class Response>
std::shared_ptr<MidiRpcMessage> replyOf (const MidiRpcMessage& request, bool succeed)
{
    // Fields not set below keep their defaults, so counts, handles and lists in the answer hold no
    // meaningful values.
    typename Response::Data record {};
    // Tests ok before status, in the same order as statusOf, so the field written here is the one
    // read back: succeed = false goes in as 0 and comes out as status 0.
    if constexpr (requires { record.ok; })
        record.ok = succeed ? 1 : 0;
    else if constexpr (requires { record.status; })
        record.status = succeed ? 1 : 0;
    // The message is filled in only for a refusal. A success leaves it at its default, so the
    // refusal text cannot turn up in an answer that succeeded.
    if constexpr (requires { record.message; })
        if (! succeed)
            record.message = refusalText;
    // Gives the ping answer a name, so that it can be told apart from an empty DeviceInfo.
    if constexpr (std::is_same_v<typename Response::Data, MidiRpcPingResponse::DeviceInfo>)
        record.name = "Row device";
    // The answer has to carry the sequence number of its request, because that is what ties the
    // two together.
    return ferrin::testing::ScriptedWorker::asReceived (Response (record, request.getSeqNr()));
}

// Both template arguments have to be written out at the call. Response does not appear among the
// parameters, and Out cannot be worked out from a lambda passed as a std::function. Response
// decides the shape of the reply and Out the type the blocking call writes, and the two may
// differ: fsDeleteFile answers with a response class but writes a single byte.
template <class Response, class Out>
OperationRow makeRow (std::string name, uint8_t id, Kind kind, std::vector<uint8_t> support, std::string logPrefix,
                      std::function<bool (RpcDeviceIfc&)> test, std::function<RpcCallResult (RpcDeviceIfc&, Out&)> blocking,
                      std::function<void (RpcDeviceIfc&)> asyncAndGet)
{
    // otherExceptionLogPrefix is not a parameter and stays empty, which means that one prefix
    // serves for both sorts of exception.
    OperationRow row;
    row.name = std::move (name);
    row.commandId = id;
    row.kind = kind;
    row.supportIds = std::move (support);
    row.exceptionLogPrefix = std::move (logPrefix);
    // An empty braced argument arrives here as an empty function, which marks a row without a
    // support test.
    row.supportTest = std::move (test);
    // Captures the callable by value, because the parameter is gone by the time a test runs the
    // row.
    row.blocking = [blocking] (RpcDeviceIfc& d) {
        // Starts from a defined value, so reading the status afterwards is valid even if the call
        // fails before it writes. A byte that was never written gives status 0, not nullopt, so
        // look at the result first.
        Out out {};
        const auto result = blocking (d, out);
        // The call has its own statement above, so out is already written when statusOf reads it.
        // Inside one expression that order would be easy to lose.
        return Outcome { result, statusOf (out) };
    };
    row.asyncAndGet = std::move (asyncAndGet);
    // The response type is fixed here, at compile time. After this a test can build the right
    // answer from the row alone, without naming the class.
    row.reply = &replyOf<Response>;
    return row;
}

// Lets a list of ids pass through the macro as one argument. The preprocessor splits at commas
// inside braces but not inside parentheses, so a bare { 0x30, 0x36, 0x31 } would count as three
// arguments.
inline std::vector<uint8_t> ids (std::initializer_list<uint8_t> list)
{
    return list;
}

// The two kinds that check the status share one prefix, and passThrough has its own. fsReadDir is
// passThrough, so its failures are logged under "Unchecked async call exception: ", while those of
// fsDeleteFile start with "Async call exception: ".
inline std::string logPrefixOf (Kind kind)
{
    return kind == Kind::passThrough ? "Unchecked async call exception: " : "Async call exception: ";
}

// One row: the response class, the out parameter's type, the name, the command id, the blocking
// kind, the ids of the support test, the support test, and the blocking and async calls with
// their arguments (the blocking call writes into `out`).
#define DEVICE_OPERATION(ResponseT, OutT, id, kind, support, test, blockingCall, asyncCall) \
    makeRow<ResponseT, OutT> (                                                              \
        #blockingCall, id, Kind::kind, support, logPrefixOf (Kind::kind),                   \
        [] (RpcDeviceIfc& d) { return d.test(); },                                          \
        [] (RpcDeviceIfc& d, OutT& out) { return d.blockingCall; },                         \
        [] (RpcDeviceIfc& d) { (void) d.asyncCall.get(); })

// The arguments named in the table live at namespace scope because the lambdas there capture
// nothing; a local variable of operationTable could not be used inside them.
inline const std::string path = "/Samples/Kick.wav";
// The second argument of the rename rows. It differs from path, so swapped arguments would show in
// the request.
inline const std::string otherPath = "/Samples/Snare.wav";
// The write rows pass data() with a separate length of 5u, so a change to the number of bytes here
// has to be made in those rows too. Being a global, it stays valid while an async call is still
// running.
inline const std::vector<uint8_t> chunkBytes { 1, 2, 3, 4, 5 };

// Overloads get a row each, so one command id can appear several times: dataList, fsListRam and
// fsClearRam have two rows and fsAssign has four. Identify a row by its position or name, not by
// its id. To add an operation, give it the kind that matches how its blocking form treats a
// refusal, and list every id its support test asks for.
inline std::vector<OperationRow> operationTable()
{
    using Playback = MidiRpcFsSampleAssignRequest::PlaybackMode;
    using Entries = RpcDeviceIfc::FsEntries;
    using RawEntries = RpcDeviceIfc::FsRawEntries;

    // The order of the first three rows is fixed by the assignments after the list, so new rows
    // belong further down. Values such as handle 7u or offset 1024u only have to fit the
    // signature; the answers from replyOf do not depend on them.
    std::vector<OperationRow> rows {
        // Identity: own exception texts, and no support test for Ping and SoftwareVersion.
        makeRow<MidiRpcPingResponse, MidiRpcPingResponse::DeviceInfo> (
            "pingDevice (out)", 0x01, Kind::passThrough, {}, "Ping device exception: ", {},
            [] (RpcDeviceIfc& d, MidiRpcPingResponse::DeviceInfo& out) { return d.pingDevice (out); },
            [] (RpcDeviceIfc& d) { (void) d.pingDeviceAsync().get(); }),
        makeRow<MidiRpcSoftwareVersionResponse, MidiRpcSoftwareVersionResponse::Data> (
            "softwareVersion (out)", 0x02, Kind::passThrough, { 0x02 }, "Software version exception: ", {},
            [] (RpcDeviceIfc& d, MidiRpcSoftwareVersionResponse::Data& out) { return d.softwareVersion (out); },
            [] (RpcDeviceIfc& d) { (void) d.softwareVersionAsync().get(); }),
        makeRow<MidiRpcQueryResponse, MidiRpcQueryResponse::Data> (
            "queryStereoSupport (out)", 0x09, Kind::passThrough, { 0x09 }, "Device query exception: ",
            [] (RpcDeviceIfc& d) { return d.isQuerySupported(); },
            [] (RpcDeviceIfc& d, MidiRpcQueryResponse::Data& out) { return d.queryStereoSupport (out); },
            [] (RpcDeviceIfc& d) { (void) d.queryStereoSupportAsync().get(); }),
        makeRow<MidiRpcDeviceUIDResponse, uint32_t> (
            "deviceMachineUID (out)", 0x03, Kind::passThrough, { 0x03 }, "Unchecked async call exception: ",
            [] (RpcDeviceIfc& d) { return d.isDeviceMachineUIDSupported(); },
            [] (RpcDeviceIfc& d, uint32_t& out) { return d.deviceMachineUID (out); },
            [] (RpcDeviceIfc& d) { (void) d.deviceMachineUIDAsync().get(); }),

        // File systems.
        DEVICE_OPERATION (MidiRpcFsSampleReadDirResponse, Entries, 0x10, passThrough, ids ({ 0x10 }), isFsReadDirSupported,
                          fsReadDir (path, out), fsReadDirAsync (path)),
        DEVICE_OPERATION (MidiRpcFsRawReadDirResponse, RawEntries, 0x14, passThrough, ids ({ 0x14 }), isFsRawReadDirSupported,
                          fsRawReadDir (path, out), fsRawReadDirAsync (path)),
        DEVICE_OPERATION (MidiRpcFsSampleDeleteFileResponse, uint8_t, 0x20, statusWithFixedText, ids ({ 0x20 }), isFsDeleteFileSupported,
                          fsDeleteFile (path, out), fsDeleteFileAsync (path, {})),
        DEVICE_OPERATION (MidiRpcFsSampleRenameFileResponse, uint8_t, 0x21, statusWithFixedText, ids ({ 0x21 }), isFsRenameFileSupported,
                          fsRenameFile (path, otherPath, out), fsRenameFileAsync (path, otherPath, {})),
        DEVICE_OPERATION (MidiRpcDataRenameResponse, MidiRpcDataRenameResponse::Data, 0x5E, statusWithMessage, ids ({ 0x5E }),
                          isDataRenameSupported, dataRename ("/projects/3", "Live set", out), dataRenameAsync ("/projects/3", "Live set", {})),
        DEVICE_OPERATION (MidiRpcFsRawDeleteFileResponse, uint8_t, 0x24, statusWithFixedText, ids ({ 0x24 }), isFsRawDeleteFileSupported,
                          fsRawDeleteFile (path, out), fsRawDeleteFileAsync (path, {})),
        DEVICE_OPERATION (MidiRpcFsRawRenameFileResponse, uint8_t, 0x25, statusWithFixedText, ids ({ 0x25 }), isFsRawRenameFileSupported,
                          fsRawRenameFile (path, otherPath, out), fsRawRenameFileAsync (path, otherPath, {})),
        DEVICE_OPERATION (MidiRpcFsSampleGetFileInfoFromPathV1Response, MidiRpcFsSampleGetFileInfoFromPathV1Response::Data, 0x22, passThrough,
                          ids ({ 0x22 }), isFsGetFileInfoFromPathSupported, fsGetFileInfoFromPath (path, out), fsGetFileInfoFromPathAsync (path)),
        DEVICE_OPERATION (MidiRpcFsRawGetFileInfoFromPathV1Response, MidiRpcFsRawGetFileInfoFromPathV1Response::Data, 0x26, passThrough,
                          ids ({ 0x26 }), isFsRawGetFileInfoFromPathSupported, fsRawGetFileInfoFromPath (path, out), fsRawGetFileInfoFromPathAsync (path)),
        DEVICE_OPERATION (MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse, MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data, 0x23,
                          passThrough, ids ({ 0x23 }), isFsGetFileInfoFromHashAndSizeSupported, fsGetFileInfoFromHashAndSize (0xCAFEu, 512u, out),
                          fsGetFileInfoFromHashAndSizeAsync (0xCAFEu, 512u)),
        DEVICE_OPERATION (MidiRpcFsRawGetFileInfoFromHashAndSizeResponse, MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data, 0x27,
                          passThrough, ids ({ 0x27 }), isFsRawGetFileInfoFromHashAndSizeSupported, fsRawGetFileInfoFromHashAndSize (0xCAFEu, 512u, out),
                          fsRawGetFileInfoFromHashAndSizeAsync (0xCAFEu, 512u)),
        DEVICE_OPERATION (MidiRpcFsSampleCreateDirResponse, uint8_t, 0x11, statusWithFixedText, ids ({ 0x11 }), isFsCreateDirSupported,
                          fsCreateDir (path, out), fsCreateDirAsync (path, {}, {})),
        DEVICE_OPERATION (MidiRpcFsRawCreateDirResponse, uint8_t, 0x15, statusWithFixedText, ids ({ 0x15 }), isFsRawCreateDirSupported,
                          fsRawCreateDir (path, out), fsRawCreateDirAsync (path, {}, {})),
        DEVICE_OPERATION (MidiRpcFsSampleDeleteDirResponse, uint8_t, 0x12, statusWithFixedText, ids ({ 0x12 }), isFsDeleteDirSupported,
                          fsDeleteDir (path, out), fsDeleteDirAsync (path, {})),
        DEVICE_OPERATION (MidiRpcFsRawDeleteDirResponse, uint8_t, 0x16, statusWithFixedText, ids ({ 0x16 }), isFsRawDeleteDirSupported,
                          fsRawDeleteDir (path, out), fsRawDeleteDirAsync (path, {})),
        DEVICE_OPERATION (MidiRpcFsSampleOpenFileForReadResponse, MidiRpcFsSampleOpenFileForReadResponse::Data, 0x30, statusWithFixedText,
                          ids ({ 0x30, 0x36, 0x31 }), isFsFileReadingSupported, fsOpenFileReader (path, out), fsOpenFileReaderAsync (path)),
        DEVICE_OPERATION (MidiRpcFsSampleCloseFileReaderResponse, MidiRpcFsSampleCloseFileReaderResponse::Data, 0x31, passThrough,
                          ids ({ 0x30, 0x36, 0x31 }), isFsFileReadingSupported, fsCloseFileReader (7u, out), fsCloseFileReaderAsync (7u)),
        DEVICE_OPERATION (MidiRpcFsSampleReadFileV2Response, MidiRpcReadFileResponse::Data, 0x36, statusWithMessage, ids ({ 0x30, 0x36, 0x31 }),
                          isFsFileReadingSupported, fsReadFile (7u, 1024u, 512, out), fsReadFileAsync (7u, 1024u, 512)),
        DEVICE_OPERATION (MidiRpcFsRawOpenFileForReadResponse, MidiRpcFsRawOpenFileForReadResponse::Data, 0x33, statusWithFixedText,
                          ids ({ 0x33, 0x37, 0x34 }), isFsRawFileReadingSupported, fsRawOpenFileReader (path, out), fsRawOpenFileReaderAsync (path)),
        DEVICE_OPERATION (MidiRpcFsRawCloseFileReaderResponse, MidiRpcFsRawCloseFileReaderResponse::Data, 0x34, passThrough,
                          ids ({ 0x33, 0x37, 0x34 }), isFsRawFileReadingSupported, fsRawCloseFileReader (7u, out), fsRawCloseFileReaderAsync (7u)),
        DEVICE_OPERATION (MidiRpcFsRawReadFileV2Response, MidiRpcReadFileResponse::Data, 0x37, statusWithMessage, ids ({ 0x33, 0x37, 0x34 }),
                          isFsRawFileReadingSupported, fsRawReadFile (7u, 1024u, 512, out), fsRawReadFileAsync (7u, 1024u, 512)),
        DEVICE_OPERATION (MidiRpcFsSampleOpenFileForWriteResponse, MidiRpcFsSampleOpenFileForWriteResponse::Data, 0x40, statusWithFixedText,
                          ids ({ 0x40, 0x46, 0x41 }), isFsFileWritingSupported, fsOpenFileWriter (path, 4096u, out), fsOpenFileWriterAsync (path, 4096u)),
        DEVICE_OPERATION (MidiRpcFsSampleCloseFileWriterResponse, MidiRpcFsSampleCloseFileWriterResponse::Data, 0x41, statusWithFixedText,
                          ids ({ 0x40, 0x46, 0x41 }), isFsFileWritingSupported, fsCloseFileWriter (7u, 4096u, out), fsCloseFileWriterAsync (7u, 4096u)),
        DEVICE_OPERATION (MidiRpcFsSampleWriteFileV2Response, MidiRpcWriteFileResponse::Data, 0x46, statusWithMessage, ids ({ 0x40, 0x46, 0x41 }),
                          isFsFileWritingSupported, fsWriteFile (7u, 0, chunkBytes.data(), 5u, out), fsWriteFileAsync (7u, 0, chunkBytes.data(), 5u)),
        DEVICE_OPERATION (MidiRpcFsRawOpenFileForWriteResponse, MidiRpcFsRawOpenFileForWriteResponse::Data, 0x43, statusWithFixedText,
                          ids ({ 0x43, 0x47, 0x44 }), isFsRawFileWritingSupported, fsRawOpenFileWriter (path, 4096u, out), fsRawOpenFileWriterAsync (path, 4096u)),
        DEVICE_OPERATION (MidiRpcFsRawCloseFileWriterResponse, MidiRpcFsRawCloseFileWriterResponse::Data, 0x44, statusWithFixedText,
                          ids ({ 0x43, 0x47, 0x44 }), isFsRawFileWritingSupported, fsRawCloseFileWriter (7u, 4096u, out), fsRawCloseFileWriterAsync (7u, 4096u)),
        DEVICE_OPERATION (MidiRpcFsRawWriteFileV2Response, MidiRpcWriteFileResponse::Data, 0x47, statusWithMessage, ids ({ 0x43, 0x47, 0x44 }),
                          isFsRawFileWritingSupported, fsRawWriteFile (7u, 0, chunkBytes.data(), 5u, out), fsRawWriteFileAsync (7u, 0, chunkBytes.data(), 5u)),

        // OS upgrade.
        DEVICE_OPERATION (MidiRpcOsUpgradeStartResponse, MidiRpcOsUpgradeStartResponse::Data, 0x50, passThrough, ids ({ 0x50, 0x51, 0x52 }),
                          isOsUpgradeSupported, osUpgradeStart (65536u, false, out), osUpgradeStartAsync (65536u, false)),
        DEVICE_OPERATION (MidiRpcOsUpgradeEndResponse, MidiRpcOsUpgradeEndResponse::Data, 0x52, passThrough, ids ({ 0x50, 0x51, 0x52 }),
                          isOsUpgradeSupported, osUpgradeEnd (1, out), osUpgradeEndAsync (1)),
        DEVICE_OPERATION (MidiRpcOsUpgradeWriteResponse, MidiRpcOsUpgradeWriteResponse::Data, 0x51, passThrough, ids ({ 0x50, 0x51, 0x52 }),
                          isOsUpgradeSupported, osUpgradeWrite (0, chunkBytes.data(), 5u, out), osUpgradeWriteAsync (0, chunkBytes.data(), 5u)),

        // Storage and the data store.
        DEVICE_OPERATION (MidiRpcStorageSpaceResponse, MidiRpcStorageSpaceResponse::Data, 0x05, passThrough, ids ({ 0x05 }), isStorageSpaceSupported,
                          storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }, out),
                          storageSpaceAsync (MidiRpcStorageSpaceRequest::StorageTypeId { 1 })),
        DEVICE_OPERATION (MidiRpcDataListResponse, MidiRpcDataListResponse::Data, 0x53, passThrough, ids ({ 0x53 }), isDataListSupported,
                          dataList ("/projects", out), dataListAsync ("/projects")),
        DEVICE_OPERATION (MidiRpcDataListResponse, MidiRpcDataListResponse::Data, 0x53, passThrough, ids ({ 0x53 }), isDataListSupported,
                          dataList ("/projects", 12, 13, out), dataListAsync ("/projects", 12, 13)),
        DEVICE_OPERATION (MidiRpcDataReadOpenResponse, MidiRpcDataReadOpenResponse::Data, 0x54, passThrough, ids ({ 0x54, 0x55, 0x56 }),
                          isDataReadingSupported, dataReadOpen ("/projects/3", true, out), dataReadOpenAsync ("/projects/3", true)),
        DEVICE_OPERATION (MidiRpcDataReadCloseResponse, MidiRpcDataReadCloseResponse::Data, 0x56, passThrough, ids ({ 0x54, 0x55, 0x56 }),
                          isDataReadingSupported, dataReadClose (7u, out), dataReadCloseAsync (7u)),
        DEVICE_OPERATION (MidiRpcDataReadPartialResponse, MidiRpcDataReadPartialResponse::Data, 0x55, passThrough, ids ({ 0x54, 0x55, 0x56 }),
                          isDataReadingSupported, dataReadReadPartial (7u, 2u, out), dataReadReadPartialAsync (7u, 2u)),
        DEVICE_OPERATION (MidiRpcDataWriteOpenResponse, MidiRpcDataWriteOpenResponse::Data, 0x57, statusWithMessage, ids ({ 0x57, 0x58, 0x59 }),
                          isDataWritingSupported, dataWriteOpen ("/projects/3", 4096u, out), dataWriteOpenAsync ("/projects/3", 4096u)),
        DEVICE_OPERATION (MidiRpcDataWriteCloseResponse, MidiRpcDataWriteCloseResponse::Data, 0x59, statusWithMessage, ids ({ 0x57, 0x58, 0x59 }),
                          isDataWritingSupported, dataWriteClose (7u, 1u, out), dataWriteCloseAsync (7u, 1u)),
        DEVICE_OPERATION (MidiRpcDataWritePartialResponse, MidiRpcDataWritePartialResponse::Data, 0x58, statusWithMessage, ids ({ 0x57, 0x58, 0x59 }),
                          isDataWritingSupported, dataWriteWritePartial (7u, 0u, chunkBytes.data(), 5u, out),
                          dataWriteWritePartialAsync (7u, 0u, chunkBytes.data(), 5u)),
        DEVICE_OPERATION (MidiRpcDataMoveResponse, MidiRpcDataMoveResponse::Data, 0x5A, statusWithMessage, ids ({ 0x5A }), isDataMoveSupported,
                          dataMove ("/projects/3", "/projects/4", out), dataMoveAsync ("/projects/3", "/projects/4")),
        DEVICE_OPERATION (MidiRpcDataCopyResponse, MidiRpcDataCopyResponse::Data, 0x5B, statusWithMessage, ids ({ 0x5B }), isDataCopySupported,
                          dataCopy ("/projects/3", "/projects/4", out), dataCopyAsync ("/projects/3", "/projects/4")),
        DEVICE_OPERATION (MidiRpcDataSwapResponse, MidiRpcDataSwapResponse::Data, 0x5D, passThrough, ids ({ 0x5D }), isDataSwapSupported,
                          dataSwap ("/projects/3", "/projects/4", out), dataSwapAsync ("/projects/3", "/projects/4")),
        DEVICE_OPERATION (MidiRpcDataClearResponse, MidiRpcDataClearResponse::Data, 0x5C, passThrough, ids ({ 0x5C }), isDataClearSupported,
                          dataClear ("/projects/3", out), dataClearAsync ("/projects/3")),

        // Second-form file information, tempo and the sample player's memory.
        DEVICE_OPERATION (MidiRpcFsSampleGetFileInfoFromPathV2Response, MidiRpcFsSampleGetFileInfoFromPathV2Response::Data, 0x28, passThrough,
                          ids ({ 0x28 }), isFsGetFileInfoFromPathV2Supported, fsGetFileInfoFromPathV2 (path, out), fsGetFileInfoFromPathV2Async (path)),
        DEVICE_OPERATION (MidiRpcTempoReadResponse, MidiRpcTempoReadResponse::Data, 0x06, passThrough, ids ({ 0x06 }), isTempoReadSupported,
                          tempoRead (out), tempoReadAsync()),
        DEVICE_OPERATION (MidiRpcTempoWriteResponse, MidiRpcTempoWriteResponse::Data, 0x07, passThrough, ids ({ 0x07 }), isTempoWriteSupported,
                          tempoWrite (MidiRpcTempoWriteRequest::Destination { 0 }, 120.0f, out),
                          tempoWriteAsync (MidiRpcTempoWriteRequest::Destination { 0 }, 120.0f)),
        DEVICE_OPERATION (MidiRpcFsSampleListRamResponse, MidiRpcFsSampleListRamResponse::Data, 0x17, passThrough, ids ({ 0x17 }), isFsListRamSupported,
                          fsListRam (out), fsListRamAsync()),
        DEVICE_OPERATION (MidiRpcFsSampleListRamResponse, MidiRpcFsSampleListRamResponse::Data, 0x17, passThrough, ids ({ 0x17 }), isFsListRamSupported,
                          fsListRam (2, 9, out), fsListRamAsync (2, 9)),
        DEVICE_OPERATION (MidiRpcFsSampleClearRamResponse, MidiRpcFsSampleClearRamResponse::Data, 0x18, passThrough, ids ({ 0x18 }), isFsClearRamSupported,
                          fsClearRam (std::vector<uint16_t> { 4, 5 }, out), fsClearRamAsync (std::vector<uint16_t> { 4, 5 })),
        DEVICE_OPERATION (MidiRpcFsSampleClearRamResponse, MidiRpcFsSampleClearRamResponse::Data, 0x18, passThrough, ids ({ 0x18 }), isFsClearRamSupported,
                          fsClearRam (MidiRpcFsSampleClearRamRequest::PurgeFlag { 1 }, out), fsClearRamAsync (MidiRpcFsSampleClearRamRequest::PurgeFlag { 1 })),
        DEVICE_OPERATION (MidiRpcFsSampleAssignResponse, MidiRpcFsSampleAssignResponse::Data, 0x19, passThrough, ids ({ 0x19 }), isFsAssignSupported,
                          fsAssign (0xCAFEu, 512u, 1, 2, true, false, Playback { 1 }, out), fsAssignAsync (0xCAFEu, 512u, 1, 2, true, false, Playback { 1 })),
        DEVICE_OPERATION (MidiRpcFsSampleAssignResponse, MidiRpcFsSampleAssignResponse::Data, 0x19, passThrough, ids ({ 0x19 }), isFsAssignSupported,
                          fsAssign (path, 1, 2, true, false, Playback { 1 }, out), fsAssignAsync (path, 1, 2, true, false, Playback { 1 })),
        DEVICE_OPERATION (MidiRpcFsSampleAssignResponse, MidiRpcFsSampleAssignResponse::Data, 0x19, passThrough, ids ({ 0x19 }), isFsAssignSupported,
                          fsAssign (1, 2, Playback { 1 }, out), fsAssignAsync (1, 2, Playback { 1 })),
        DEVICE_OPERATION (MidiRpcFsSampleAssignResponse, MidiRpcFsSampleAssignResponse::Data, 0x19, passThrough, ids ({ 0x19 }), isFsAssignSupported,
                          fsAssign (AssignPollId { 3 }, out), fsAssignAsync (AssignPollId { 3 })),
        DEVICE_OPERATION (MidiRpcFsSampleMemoryCompactionResponse, MidiRpcFsSampleMemoryCompactionResponse::Data, 0x29, passThrough, ids ({ 0x29 }),
                          isFsMemoryCompactionSupported, fsMemoryCompaction (MidiRpcFsSampleMemoryCompactionRequest::Type { 1 }, out),
                          fsMemoryCompactionAsync (MidiRpcFsSampleMemoryCompactionRequest::Type { 1 })),
    };
    // Position 1 is softwareVersion. A row inserted ahead of it would take this prefix without any
    // error from the compiler, and the log checks for both rows would then look for the wrong
    // text.
    rows[1].otherExceptionLogPrefix = "General software version exception: ";
    // Position 2 is queryStereoSupport. The ping at position 0 keeps an empty second prefix, so
    // its one prefix covers both sorts of exception.
    rows[2].otherExceptionLogPrefix = "General device query exception: ";
    return rows;
}

// Row names usable as gtest parameter names.
inline std::string rowTestName (const OperationRow& row, size_t index)
{
    // Parameter names in gtest may hold only letters, digits and underscores and have to be unique
    // within a suite. With index 4, "fsReadDir (path, out)" becomes "fsReadDir_4".
    std::string name;
    for (const char c : row.name)
    {
        // Stops before the arguments, which leaves the bare method name. The space in front of the
        // bracket is dropped by the check below.
        if (c == '(')
            break;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum (static_cast<unsigned char> (c)))
            name += c;
    }
    // The index keeps overloads apart: the four fsAssign rows all shorten to the same name and
    // would otherwise clash.
    return name + "_" + std::to_string (index);
}

// Every id from 1 to 255 (a ping answer lists at most 255).
inline std::vector<uint8_t> everyCommandId()
{
    std::vector<uint8_t> all;
    // The counter is an int on purpose: a uint8_t would wrap from 255 to 0, the condition would
    // stay true and the loop would never end.
    for (int id = 1; id <= 255; ++id)
        all.push_back (static_cast<uint8_t> (id));
    return all;
}
} // namespace device_api_tests
