/*
 * Maps the one-byte id of an RPC method to the juce::Identifier that names it, through one fixed
 * switch without state.
 */
#include "state/method_names.h"

// An id without a case, such as 0x13, gives a null Identifier. Callers must test for that before
// using the result as a property name, since a ValueTree property needs a valid one.
juce::Identifier rpcMethodIdentifierFromId (uint8_t id) noexcept
{
    switch (id)
    {
        case 0x01: return IDs::deviceInfo;
        case 0x02: return IDs::softwareVersion;
        case 0x03: return IDs::deviceMachineUID;
        case 0x04: return IDs::screenshot;
        case 0x05: return IDs::storageSpace;
        // The distance between a plain method and its raw twin varies: 0x10 and 0x14 are four
        // apart, 0x30 and 0x33 three, 0x36 and 0x37 one. A raw id therefore cannot be computed
        // from the plain one.
        case 0x10: return IDs::fsReadDir;
        case 0x11: return IDs::fsCreateDir;
        case 0x12: return IDs::fsDeleteDir;
        case 0x14: return IDs::fsRawReadDir;
        case 0x15: return IDs::fsRawCreateDir;
        case 0x16: return IDs::fsRawDeleteDir;
        case 0x20: return IDs::fsDeleteFile;
        case 0x21: return IDs::fsRenameFile;
        case 0x22: return IDs::fsGetFileInfoFromPath;
        case 0x23: return IDs::fsGetFileInfoFromHashAndSize;
        case 0x24: return IDs::fsRawDeleteFile;
        case 0x25: return IDs::fsRawRenameFile;
        case 0x26: return IDs::fsRawGetFileInfoFromPath;
        case 0x27: return IDs::fsRawGetFileInfoFromHashAndSize;
        case 0x30: return IDs::fsOpenFileReader;
        case 0x31: return IDs::fsCloseFileReader;
        // The deprecated read and its successor at 0x36 have separate identifiers, so support for
        // one says nothing about the other; the write methods at 0x42 and 0x46 are split likewise.
        case 0x32: return IDs::fsReadFileDeprecated;
        case 0x33: return IDs::fsRawOpenFileReader;
        case 0x34: return IDs::fsRawCloseFileReader;
        case 0x35: return IDs::fsRawReadFileDeprecated;
        case 0x36: return IDs::fsReadFile;
        case 0x37: return IDs::fsRawReadFile;
        case 0x40: return IDs::fsOpenFileWriter;
        case 0x41: return IDs::fsCloseFileWriter;
        case 0x42: return IDs::fsWriteFileDeprecated;
        case 0x43: return IDs::fsRawOpenFileWriter;
        case 0x44: return IDs::fsRawCloseFileWriter;
        case 0x45: return IDs::fsRawWriteFileDeprecated;
        case 0x46: return IDs::fsWriteFile;
        case 0x47: return IDs::fsRawWriteFile;
        case 0x50: return IDs::osUpgradeStart;
        case 0x51: return IDs::osUpgradeWrite;
        case 0x52: return IDs::osUpgradeEnd;
        case 0x53: return IDs::dataList;
        case 0x54: return IDs::dataReadOpen;
        case 0x55: return IDs::dataReadReadPartial;
        case 0x56: return IDs::dataReadClose;
        case 0x57: return IDs::dataWriteOpen;
        case 0x58: return IDs::dataWriteWritePartial;
        case 0x59: return IDs::dataWriteClose;
        case 0x5A: return IDs::dataMove;
        case 0x5B: return IDs::dataCopy;
        case 0x5C: return IDs::dataClear;
        case 0x5D: return IDs::dataSwap;
        case 0x5E: return IDs::dataRename;
        default: return {};
    }
}
