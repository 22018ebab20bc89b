#pragma once

// the catalogue of the protocol's 61 commands. One line per command gives its id, its
// name (the classes are MidiRpc + name + Request / Response) and whether the system sends the
// request. The factory, the round-trip test and the fuzz target are all driven by it.

#include <cstdint>
#include <memory>
#include <span>

#include "device_link/midi_rpc_message.h"

// X (id, Name, sent)
#define NORVANE_RPC_COMMANDS(X)                        \
    X (0x01, Ping, true)                               \
    X (0x02, SoftwareVersion, true)                    \
    X (0x03, DeviceUID, true)                          \
    X (0x04, Screenshot, false)                        \
    X (0x05, StorageSpace, true)                       \
    X (0x06, TempoRead, true)                          \
    X (0x07, TempoWrite, true)                         \
    X (0x09, Query, true)                              \
    X (0x10, FsSampleReadDir, true)                    \
    X (0x11, FsSampleCreateDir, true)                  \
    X (0x12, FsSampleDeleteDir, true)                  \
    X (0x13, EnumerateFiles, false)                    \
    X (0x14, FsRawReadDir, true)                       \
    X (0x15, FsRawCreateDir, true)                     \
    X (0x16, FsRawDeleteDir, true)                     \
    X (0x17, FsSampleListRam, true)                    \
    X (0x18, FsSampleClearRam, true)                   \
    X (0x19, FsSampleAssign, true)                     \
    X (0x20, FsSampleDeleteFile, true)                 \
    X (0x21, FsSampleRenameFile, true)                 \
    X (0x22, FsSampleGetFileInfoFromPathV1, true)      \
    X (0x23, FsSampleGetFileInfoFromHashAndSize, true) \
    X (0x24, FsRawDeleteFile, true)                    \
    X (0x25, FsRawRenameFile, true)                    \
    X (0x26, FsRawGetFileInfoFromPathV1, true)         \
    X (0x27, FsRawGetFileInfoFromHashAndSize, true)    \
    X (0x28, FsSampleGetFileInfoFromPathV2, true)      \
    X (0x29, FsSampleMemoryCompaction, true)           \
    X (0x30, FsSampleOpenFileForRead, true)            \
    X (0x31, FsSampleCloseFileReader, true)            \
    X (0x32, FsSampleReadFileV1, false)                \
    X (0x33, FsRawOpenFileForRead, true)               \
    X (0x34, FsRawCloseFileReader, true)               \
    X (0x35, FsRawReadFileV1, false)                   \
    X (0x36, FsSampleReadFileV2, true)                 \
    X (0x37, FsRawReadFileV2, true)                    \
    X (0x38, FsRawGetFileInfoFromPathV2, false)        \
    X (0x40, FsSampleOpenFileForWrite, true)           \
    X (0x41, FsSampleCloseFileWriter, true)            \
    X (0x42, FsSampleWriteFileV1, false)               \
    X (0x43, FsRawOpenFileForWrite, true)              \
    X (0x44, FsRawCloseFileWriter, true)               \
    X (0x45, FsRawWriteFileV1, false)                  \
    X (0x46, FsSampleWriteFileV2, true)                \
    X (0x47, FsRawWriteFileV2, true)                   \
    X (0x50, OsUpgradeStart, true)                     \
    X (0x51, OsUpgradeWrite, true)                     \
    X (0x52, OsUpgradeEnd, true)                       \
    X (0x53, DataList, true)                           \
    X (0x54, DataReadOpen, true)                       \
    X (0x55, DataReadPartial, true)                    \
    X (0x56, DataReadClose, true)                      \
    X (0x57, DataWriteOpen, true)                      \
    X (0x58, DataWritePartial, true)                   \
    X (0x59, DataWriteClose, true)                     \
    X (0x5A, DataMove, true)                           \
    X (0x5B, DataCopy, true)                           \
    X (0x5C, DataClear, true)                          \
    X (0x5D, DataSwap, true)                           \
    X (0x5E, DataRename, true)                         \
    X (0x5F, DataSetTags, false)

namespace norvane
{
enum class RpcDirection : uint8_t
{
    request,
    response,
};

// One concrete message class.
struct RpcCatalogueEntry
{
    uint8_t id;            // the request id, or the request id OR 0x80 for the response
    const char* className; // "MidiRpcPingRequest"
    RpcDirection direction;
    bool sent; // the system builds and sends the request of this command
    // Runs the class's parse constructor on a generic message.
    std::shared_ptr<MidiRpcMessage> (*parse) (const MidiRpcMessage& generic);
    // True when the message is an object of exactly this class.
    bool (*isInstance) (const MidiRpcMessage& message);
    // Responses only (nullptr for requests): a new message built by the class's build constructor
    // from the record of `parsed` (an object of this class), answering the same sequence number.
    std::shared_ptr<MidiRpcMessage> (*rebuild) (const MidiRpcMessage& parsed);
};

inline constexpr size_t rpcCommandCount = 61;

// The 122 classes, request and response of each command in the order of the table.
std::span<const RpcCatalogueEntry> rpcMessageCatalogue();

// The entry of an id, or nullptr for an id that belongs to no class.
const RpcCatalogueEntry* findRpcCatalogueEntry (uint8_t id);
} // namespace norvane
