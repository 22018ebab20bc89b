#pragma once

#include <cstdint>
#include <vector>

#include "state/identifiers.h"

// Remote-method names: a DEVICE node carries one bool property per name telling whether the
// device serves that method, so the user interface never has to ask a device object.
namespace IDs
{
FERRIN_DECLARE_ID (deviceInfo)
FERRIN_DECLARE_ID (softwareVersion)
FERRIN_DECLARE_ID (deviceMachineUID)
FERRIN_DECLARE_ID (fsReadDir)
FERRIN_DECLARE_ID (fsCreateDir)
FERRIN_DECLARE_ID (fsDeleteDir)
FERRIN_DECLARE_ID (fsDeleteFile)
FERRIN_DECLARE_ID (fsRenameFile)
FERRIN_DECLARE_ID (fsGetFileInfoFromPath)
FERRIN_DECLARE_ID (fsGetFileInfoFromHashAndSize)
FERRIN_DECLARE_ID (fsOpenFileReader)
FERRIN_DECLARE_ID (fsCloseFileReader)
FERRIN_DECLARE_ID (fsReadFile)
FERRIN_DECLARE_ID (fsReadFileDeprecated)
FERRIN_DECLARE_ID (fsOpenFileWriter)
FERRIN_DECLARE_ID (fsCloseFileWriter)
FERRIN_DECLARE_ID (fsWriteFile)
FERRIN_DECLARE_ID (fsWriteFileDeprecated)
FERRIN_DECLARE_ID (fsRawReadDir)
FERRIN_DECLARE_ID (fsRawCreateDir)
FERRIN_DECLARE_ID (fsRawDeleteDir)
// Has no command id, so it never becomes a DEVICE property.
FERRIN_DECLARE_ID (fsRawEnumerateFiles)
FERRIN_DECLARE_ID (fsRawDeleteFile)
FERRIN_DECLARE_ID (fsRawRenameFile)
FERRIN_DECLARE_ID (fsRawGetFileInfoFromPath)
FERRIN_DECLARE_ID (fsRawGetFileInfoFromHashAndSize)
FERRIN_DECLARE_ID (fsRawOpenFileReader)
FERRIN_DECLARE_ID (fsRawCloseFileReader)
FERRIN_DECLARE_ID (fsRawReadFile)
FERRIN_DECLARE_ID (fsRawReadFileDeprecated)
FERRIN_DECLARE_ID (fsRawOpenFileWriter)
FERRIN_DECLARE_ID (fsRawCloseFileWriter)
FERRIN_DECLARE_ID (fsRawWriteFile)
FERRIN_DECLARE_ID (fsRawWriteFileDeprecated)
FERRIN_DECLARE_ID (osUpgradeStart)
FERRIN_DECLARE_ID (osUpgradeWrite)
FERRIN_DECLARE_ID (osUpgradeEnd)
FERRIN_DECLARE_ID (dataList)
FERRIN_DECLARE_ID (dataWriteOpen)
FERRIN_DECLARE_ID (dataWriteWritePartial)
FERRIN_DECLARE_ID (dataWriteClose)
FERRIN_DECLARE_ID (dataReadOpen)
FERRIN_DECLARE_ID (dataReadReadPartial)
FERRIN_DECLARE_ID (dataReadClose)
FERRIN_DECLARE_ID (dataCopy)
FERRIN_DECLARE_ID (dataMove)
FERRIN_DECLARE_ID (dataSwap)
FERRIN_DECLARE_ID (dataClear)
FERRIN_DECLARE_ID (dataRename)
FERRIN_DECLARE_ID (storageSpace)
FERRIN_DECLARE_ID (screenshot)
} // namespace IDs

// Every method name that has a command id: the complete set of per-method DEVICE properties.
// Defined after the names in this header, so it is initialised after them in every program.
inline const std::vector<juce::Identifier> rpcMethodIds {
    IDs::deviceInfo, IDs::softwareVersion, IDs::deviceMachineUID, IDs::storageSpace, IDs::screenshot,
    IDs::fsReadDir, IDs::fsCreateDir, IDs::fsDeleteDir, IDs::fsDeleteFile, IDs::fsRenameFile,
    IDs::fsGetFileInfoFromPath, IDs::fsGetFileInfoFromHashAndSize, IDs::fsOpenFileReader,
    IDs::fsCloseFileReader, IDs::fsReadFile, IDs::fsReadFileDeprecated, IDs::fsOpenFileWriter,
    IDs::fsCloseFileWriter, IDs::fsWriteFile, IDs::fsWriteFileDeprecated,
    IDs::fsRawReadDir, IDs::fsRawCreateDir, IDs::fsRawDeleteDir, IDs::fsRawDeleteFile,
    IDs::fsRawRenameFile, IDs::fsRawGetFileInfoFromPath, IDs::fsRawGetFileInfoFromHashAndSize,
    IDs::fsRawOpenFileReader, IDs::fsRawCloseFileReader, IDs::fsRawReadFile,
    IDs::fsRawReadFileDeprecated, IDs::fsRawOpenFileWriter, IDs::fsRawCloseFileWriter,
    IDs::fsRawWriteFile, IDs::fsRawWriteFileDeprecated,
    IDs::osUpgradeStart, IDs::osUpgradeWrite, IDs::osUpgradeEnd,
    IDs::dataList, IDs::dataWriteOpen, IDs::dataWriteWritePartial, IDs::dataWriteClose,
    IDs::dataReadOpen, IDs::dataReadReadPartial, IDs::dataReadClose,
    IDs::dataCopy, IDs::dataMove, IDs::dataSwap, IDs::dataClear, IDs::dataRename
};

// The method name of a command id a device lists; the null identifier for ids that name no method.
juce::Identifier rpcMethodIdentifierFromId (uint8_t id) noexcept;
