#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>

#include "base/internal_thread.h"
#include "device_api/command_mask.h"
#include "device_api/rpc_device_ifc.h"
#include "device_api/unclosed_transfers.h"
#include "device_link/communication_worker.h"
#include "device_link/output_stream.h"

namespace norvane::midi_rpc
{
// One connected device: owns its request worker, runs the connection handshake on a thread of its
// own, and keeps what the handshake learned. Created by std::make_shared; the registry holds it
// strongly, everybody else through weak pointers.
// The product's waits; tests inject shorter ones.
struct RpcDeviceTiming
{
    // How long stop() waits for the handshake thread to end.
    int handshakeStopWaitMs = 1000;
    // How long the clean-up after an unfinished transfer (closing its writer or reader, taking away
    // what it left) may wait for the device in all, also after a cancel or at shutdown: as long as
    // the worker waits for one answer before it sends again.
    int cleanupWaitMs = 5000;
};

class RpcDevice : public RpcDeviceIfc, public noncopyable
{
public:
    // `unclosed` keeps what would close the handles that transfers cut off from this device left
    // open, for the next device object that reaches the same unit; without it they stay open.
    explicit RpcDevice (std::unique_ptr<CommunicationWorkerIfc> worker, RpcDeviceTiming timing = {},
                        std::shared_ptr<UnclosedTransfers> unclosed = {});
    ~RpcDevice() override;

    // The result-only forms of the interface stay visible beside the overrides.
    using RpcDeviceIfc::dataClear;
    using RpcDeviceIfc::dataCopy;
    using RpcDeviceIfc::dataMove;
    using RpcDeviceIfc::dataSwap;
    using RpcDeviceIfc::fsCreateDir;
    using RpcDeviceIfc::fsDeleteDir;
    using RpcDeviceIfc::fsDeleteFile;
    using RpcDeviceIfc::fsRawCreateDir;
    using RpcDeviceIfc::fsRawDeleteDir;
    using RpcDeviceIfc::fsRawDeleteFile;
    using RpcDeviceIfc::fsRawRenameFile;
    using RpcDeviceIfc::fsRenameFile;

    // The largest payload per file chunk that the transfers use.
    int64_t getFileChunkSizeMax() const { return fileChunkSizeMax.load(); }

    // A transfer whose reader or writer could not be closed because the device did not answer
    // hands over what would close it, to be sent once the unit it opened the handle on (`unit`, as
    // unitIdentity() gave it at the open) is connected again. A handle of a unit whose identity the
    // handshake could not learn stays open: no other unit may receive its close.
    void closeOnNextConnection (const std::string& unit, UnclosedTransfers::Closing closing);
    // The unit this object reaches, as the handshake learned it (its model and machine
    // identifier); empty while unknown.
    std::string unitIdentity();
    // The call's request reached the device and was answered (taken or refused), as opposed to a
    // call that got no answer or was abandoned.
    bool deviceAnswered (const RpcCallResult& result) const;

    // ---- lifecycle and cached records ----
    [[nodiscard]] bool startHandshake() override;
    bool isHandshakeRunning() override;
    [[nodiscard]] bool start() override;
    void stop() override;
    bool isStopped() override;
    void onWorkerDeviceDisconnected() override;
    MidiRpcPingResponse::DeviceInfo getDeviceInfo() override;
    bool isDeviceLost() override;
    MidiRpcSoftwareVersionResponse::Data getSoftwareVersion() override;
    MidiRpcStorageSpaceResponse::Data getStorageSpace() override;
    MidiRpcQueryResponse::Data getStereoSupportInfo() override;
    bool isCommandSupported (uint8_t commandId) override;

    // ---- identity ----
    RpcCallResult pingDevice (MidiRpcPingResponse::DeviceInfo& info) override;
    RpcCallResult softwareVersion (MidiRpcSoftwareVersionResponse::Data& version) override;
    RpcCallResult queryStereoSupport (MidiRpcQueryResponse::Data& answer) override;
    bool isQuerySupported() override;
    bool isStereoSupported() override;
    RpcCallResult deviceMachineUID (uint32_t& uid) override;
    bool isDeviceMachineUIDSupported() override;

    // ---- file systems, blocking ----
    RpcCallResult fsReadDir (std::string path, FsEntries& entries) override;
    bool isFsReadDirSupported() override;
    RpcCallResult fsRawReadDir (std::string path, FsRawEntries& entries) override;
    bool isFsRawReadDirSupported() override;
    RpcCallResult fsDeleteFile (std::string path, uint8_t& ok) override;
    bool isFsDeleteFileSupported() override;
    RpcCallResult fsRenameFile (std::string oldPath, std::string newPath, uint8_t& ok) override;
    bool isFsRenameFileSupported() override;
    RpcCallResult dataRename (std::string path, std::string newName, MidiRpcDataRenameResponse::Data& renamed) override;
    bool isDataRenameSupported() override;
    RpcCallResult fsRawDeleteFile (std::string path, uint8_t& ok) override;
    bool isFsRawDeleteFileSupported() override;
    RpcCallResult fsRawRenameFile (std::string oldPath, std::string newPath, uint8_t& ok) override;
    bool isFsRawRenameFileSupported() override;
    RpcCallResult fsGetFileInfoFromPath (std::string path, MidiRpcFsSampleGetFileInfoFromPathV1Response::Data& info) override;
    bool isFsGetFileInfoFromPathSupported() override;
    RpcCallResult fsRawGetFileInfoFromPath (std::string path, MidiRpcFsRawGetFileInfoFromPathV1Response::Data& info) override;
    bool isFsRawGetFileInfoFromPathSupported() override;
    RpcCallResult fsGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data& info) override;
    bool isFsGetFileInfoFromHashAndSizeSupported() override;
    RpcCallResult fsRawGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data& info) override;
    bool isFsRawGetFileInfoFromHashAndSizeSupported() override;
    RpcCallResult fsCreateDir (std::string path, uint8_t& ok) override;
    bool isFsCreateDirSupported() override;
    RpcCallResult fsRawCreateDir (std::string path, uint8_t& ok) override;
    bool isFsRawCreateDirSupported() override;
    RpcCallResult fsDeleteDir (std::string path, uint8_t& ok) override;
    bool isFsDeleteDirSupported() override;
    RpcCallResult fsRawDeleteDir (std::string path, uint8_t& ok) override;
    bool isFsRawDeleteDirSupported() override;
    RpcCallResult fsOpenFileReader (std::string path, MidiRpcFsSampleOpenFileForReadResponse::Data& reader) override;
    RpcCallResult fsCloseFileReader (uint32_t handle, MidiRpcFsSampleCloseFileReaderResponse::Data& closed) override;
    RpcCallResult fsReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk) override;
    bool isFsFileReadingSupported() override;
    RpcCallResult fsRawOpenFileReader (std::string path, MidiRpcFsRawOpenFileForReadResponse::Data& reader) override;
    RpcCallResult fsRawCloseFileReader (uint32_t handle, MidiRpcFsRawCloseFileReaderResponse::Data& closed) override;
    RpcCallResult fsRawReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk) override;
    bool isFsRawFileReadingSupported() override;
    RpcCallResult fsOpenFileWriter (std::string path, uint32_t size, MidiRpcFsSampleOpenFileForWriteResponse::Data& writer) override;
    RpcCallResult fsCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsSampleCloseFileWriterResponse::Data& closed) override;
    RpcCallResult fsWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written) override;
    bool isFsFileWritingSupported() override;
    RpcCallResult fsRawOpenFileWriter (std::string path, uint32_t size, MidiRpcFsRawOpenFileForWriteResponse::Data& writer) override;
    RpcCallResult fsRawCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsRawCloseFileWriterResponse::Data& closed) override;
    RpcCallResult fsRawWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written) override;
    bool isFsRawFileWritingSupported() override;

    // ---- OS upgrade, blocking ----
    RpcCallResult osUpgradeStart (uint32_t size, bool option, MidiRpcOsUpgradeStartResponse::Data& started) override;
    RpcCallResult osUpgradeEnd (signed char finish, MidiRpcOsUpgradeEndResponse::Data& ended) override;
    RpcCallResult osUpgradeWrite (int offset, const void* data, uint32_t length, MidiRpcOsUpgradeWriteResponse::Data& written) override;
    bool isOsUpgradeSupported() override;

    // ---- whole-file transfers ----
    RpcCallResult fsGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath) override;
    bool isFsGetFileInfoFromDataSupported() override;
    RpcCallResult fsRawGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath) override;
    bool isFsRawGetFileInfoFromDataSupported() override;
    RpcCallResult writeSampleFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) override;
    RpcCallResult writeDataFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) override;
    RpcCallResult writeDataFile (std::string path, const std::vector<const std::vector<uint8_t>*>& parts, ProgressCallback progress) override;
    RpcCallResult writeRawFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) override;
    RpcCallResult upgradeOs (const std::vector<uint8_t>& image, ProgressCallback progress, bool needsConfirm) override;
    RpcCallResult writeAudioBuffer (std::string path, const std::vector<int16_t>& samples, bool stereo, int numSamples,
                                    uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress) override;
    RpcCallResult writeAudioSource (std::string path, juce::AudioSource* source, bool stereo, int numSamples,
                                    uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress) override;
    RpcCallResult writeAudioFile (std::string path, juce::AudioFormatReaderSource* source, ProgressCallback progress) override;
    RpcCallResult readSampleFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress) override;
    RpcCallResult readRawFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress) override;
    RpcCallResult readSampleAudio (std::string path, std::vector<int16_t>& samples, bool& stereo, int& numSamples, int& sampleRate,
                                   int& loopType, int& loopStart, int& loopEnd, ProgressCallback progress) override;
    RpcCallResult readDataFile (std::string path, std::vector<uint8_t>& bytes, int expectedSize, bool openFlag, ProgressCallback progress) override;

    // ---- storage, raw MIDI and the data store ----
    RpcCallResult storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId storageType, MidiRpcStorageSpaceResponse::Data& space) override;
    bool isStorageSpaceSupported() override;
    [[nodiscard]] bool sendRawMidi (const juce::MidiMessage& message) override;
    std::future<MidiRpcDataListResponse::Data> dataListAsync (std::string path) override;
    RpcCallResult dataList (std::string path, MidiRpcDataListResponse::Data& listing) override;
    std::future<MidiRpcDataListResponse::Data> dataListAsync (std::string path, int rangeStart, int rangeEnd) override;
    RpcCallResult dataList (std::string path, int rangeStart, int rangeEnd, MidiRpcDataListResponse::Data& listing) override;
    bool isDataListSupported() override;
    std::future<MidiRpcDataReadOpenResponse::Data> dataReadOpenAsync (std::string path, bool option) override;
    RpcCallResult dataReadOpen (std::string path, bool option, MidiRpcDataReadOpenResponse::Data& opened) override;
    std::future<MidiRpcDataReadCloseResponse::Data> dataReadCloseAsync (uint32_t handle) override;
    RpcCallResult dataReadClose (uint32_t handle, MidiRpcDataReadCloseResponse::Data& closed) override;
    std::future<MidiRpcDataReadPartialResponse::Data> dataReadReadPartialAsync (uint32_t handle, uint32_t chunkIndex) override;
    RpcCallResult dataReadReadPartial (uint32_t handle, uint32_t chunkIndex, MidiRpcDataReadPartialResponse::Data& chunk) override;
    bool isDataReadingSupported() override;
    std::future<MidiRpcDataWriteOpenResponse::Data> dataWriteOpenAsync (std::string path, uint32_t size) override;
    RpcCallResult dataWriteOpen (std::string path, uint32_t size, MidiRpcDataWriteOpenResponse::Data& opened) override;
    std::future<MidiRpcDataWriteCloseResponse::Data> dataWriteCloseAsync (uint32_t handle, uint32_t count) override;
    RpcCallResult dataWriteClose (uint32_t handle, uint32_t count, MidiRpcDataWriteCloseResponse::Data& closed) override;
    std::future<MidiRpcDataWritePartialResponse::Data> dataWriteWritePartialAsync (uint32_t handle, uint32_t chunkIndex,
                                                                                   const void* data, uint32_t length) override;
    RpcCallResult dataWriteWritePartial (uint32_t handle, uint32_t chunkIndex, const void* data, uint32_t length,
                                         MidiRpcDataWritePartialResponse::Data& written) override;
    bool isDataWritingSupported() override;
    std::future<MidiRpcDataMoveResponse::Data> dataMoveAsync (std::string source, std::string destination) override;
    RpcCallResult dataMove (std::string source, std::string destination, MidiRpcDataMoveResponse::Data& moved) override;
    bool isDataMoveSupported() override;
    std::future<MidiRpcDataCopyResponse::Data> dataCopyAsync (std::string source, std::string destination) override;
    RpcCallResult dataCopy (std::string source, std::string destination, MidiRpcDataCopyResponse::Data& copied) override;
    bool isDataCopySupported() override;
    std::future<MidiRpcDataSwapResponse::Data> dataSwapAsync (std::string first, std::string second) override;
    RpcCallResult dataSwap (std::string first, std::string second, MidiRpcDataSwapResponse::Data& swapped) override;
    bool isDataSwapSupported() override;
    std::future<MidiRpcDataClearResponse::Data> dataClearAsync (std::string path) override;
    RpcCallResult dataClear (std::string path, MidiRpcDataClearResponse::Data& cleared) override;
    bool isDataClearSupported() override;

    // ---- future-returning forms of the identity and file-system operations ----
    std::future<MidiRpcPingResponse::DeviceInfo> pingDeviceAsync() override;
    std::future<MidiRpcSoftwareVersionResponse::Data> softwareVersionAsync() override;
    std::future<MidiRpcQueryResponse::Data> queryStereoSupportAsync() override;
    std::future<MidiRpcDeviceUIDResponse::Data> deviceMachineUIDAsync() override;
    std::future<FsEntries> fsReadDirAsync (std::string path) override;
    std::future<FsRawEntries> fsRawReadDirAsync (std::string path) override;
    std::future<MidiRpcFsSampleDeleteFileResponse::Data> fsDeleteFileAsync (std::string path, Callback onFailure) override;
    std::future<MidiRpcFsSampleRenameFileResponse::Data> fsRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure) override;
    std::future<MidiRpcDataRenameResponse::Data> dataRenameAsync (std::string path, std::string newName, Callback onFailure) override;
    std::future<MidiRpcFsRawDeleteFileResponse::Data> fsRawDeleteFileAsync (std::string path, Callback onFailure) override;
    std::future<MidiRpcFsRawRenameFileResponse::Data> fsRawRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure) override;
    std::future<MidiRpcFsSampleGetFileInfoFromPathV1Response::Data> fsGetFileInfoFromPathAsync (std::string path) override;
    std::future<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data> fsGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size) override;
    std::future<MidiRpcFsRawGetFileInfoFromPathV1Response::Data> fsRawGetFileInfoFromPathAsync (std::string path) override;
    std::future<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data> fsRawGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size) override;
    std::future<MidiRpcFsSampleCreateDirResponse::Data> fsCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure) override;
    std::future<MidiRpcFsRawCreateDirResponse::Data> fsRawCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure) override;
    std::future<MidiRpcFsSampleDeleteDirResponse::Data> fsDeleteDirAsync (std::string path, Callback onFailure) override;
    std::future<MidiRpcFsRawDeleteDirResponse::Data> fsRawDeleteDirAsync (std::string path, Callback onFailure) override;
    std::future<MidiRpcFsSampleOpenFileForReadResponse::Data> fsOpenFileReaderAsync (std::string path) override;
    std::future<MidiRpcFsSampleCloseFileReaderResponse::Data> fsCloseFileReaderAsync (uint32_t handle) override;
    std::future<MidiRpcReadFileResponse::Data> fsReadFileAsync (uint32_t handle, uint32_t offset, int length) override;
    std::future<MidiRpcFsRawOpenFileForReadResponse::Data> fsRawOpenFileReaderAsync (std::string path) override;
    std::future<MidiRpcFsRawCloseFileReaderResponse::Data> fsRawCloseFileReaderAsync (uint32_t handle) override;
    std::future<MidiRpcReadFileResponse::Data> fsRawReadFileAsync (uint32_t handle, uint32_t offset, int length) override;
    std::future<MidiRpcFsSampleOpenFileForWriteResponse::Data> fsOpenFileWriterAsync (std::string path, uint32_t size) override;
    std::future<MidiRpcFsSampleCloseFileWriterResponse::Data> fsCloseFileWriterAsync (uint32_t handle, uint32_t size) override;
    std::future<MidiRpcWriteFileResponse::Data> fsWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length) override;
    std::future<MidiRpcFsRawOpenFileForWriteResponse::Data> fsRawOpenFileWriterAsync (std::string path, uint32_t size) override;
    std::future<MidiRpcFsRawCloseFileWriterResponse::Data> fsRawCloseFileWriterAsync (uint32_t handle, uint32_t size) override;
    std::future<MidiRpcWriteFileResponse::Data> fsRawWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length) override;
    std::future<MidiRpcOsUpgradeStartResponse::Data> osUpgradeStartAsync (uint32_t size, bool option) override;
    std::future<MidiRpcOsUpgradeEndResponse::Data> osUpgradeEndAsync (signed char finish) override;
    std::future<MidiRpcOsUpgradeWriteResponse::Data> osUpgradeWriteAsync (int offset, const void* data, uint32_t length) override;
    bool checkIfFileMatchesHashAndSize (juce::String localFilePath, uint32_t hash, uint32_t size) override;
    std::future<MidiRpcStorageSpaceResponse::Data> storageSpaceAsync (MidiRpcStorageSpaceRequest::StorageTypeId storageType) override;

    // ---- second-form file information, tempo, sample-player memory ----
    RpcCallResult fsGetFileInfoFromPathV2 (std::string path, MidiRpcFsSampleGetFileInfoFromPathV2Response::Data& info) override;
    bool isFsGetFileInfoFromPathV2Supported() override;
    std::future<MidiRpcFsSampleGetFileInfoFromPathV2Response::Data> fsGetFileInfoFromPathV2Async (std::string path) override;
    RpcCallResult tempoRead (MidiRpcTempoReadResponse::Data& tempo) override;
    bool isTempoReadSupported() override;
    std::future<MidiRpcTempoReadResponse::Data> tempoReadAsync() override;
    RpcCallResult tempoWrite (MidiRpcTempoWriteRequest::Destination destination, float bpm, MidiRpcTempoWriteResponse::Data& written) override;
    bool isTempoWriteSupported() override;
    std::future<MidiRpcTempoWriteResponse::Data> tempoWriteAsync (MidiRpcTempoWriteRequest::Destination destination, float bpm) override;
    RpcCallResult fsListRam (MidiRpcFsSampleListRamResponse::Data& ram) override;
    bool isFsListRamSupported() override;
    std::future<MidiRpcFsSampleListRamResponse::Data> fsListRamAsync() override;
    RpcCallResult fsListRam (int16_t valueA, int16_t valueB, MidiRpcFsSampleListRamResponse::Data& ram) override;
    std::future<MidiRpcFsSampleListRamResponse::Data> fsListRamAsync (int16_t valueA, int16_t valueB) override;
    RpcCallResult fsClearRam (std::vector<uint16_t> entries, MidiRpcFsSampleClearRamResponse::Data& cleared) override;
    RpcCallResult fsClearRam (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag, MidiRpcFsSampleClearRamResponse::Data& cleared) override;
    bool isFsClearRamSupported() override;
    std::future<MidiRpcFsSampleClearRamResponse::Data> fsClearRamAsync (std::vector<uint16_t> entries) override;
    std::future<MidiRpcFsSampleClearRamResponse::Data> fsClearRamAsync (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag) override;
    RpcCallResult fsAssign (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB,
                            MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned) override;
    RpcCallResult fsAssign (std::string path, int valueA, int valueB, bool flagA, bool flagB,
                            MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned) override;
    bool isFsAssignSupported() override;
    std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB,
                                                                    MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) override;
    std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (std::string path, int valueA, int valueB, bool flagA, bool flagB,
                                                                    MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) override;
    std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) override;
    RpcCallResult fsAssign (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode,
                            MidiRpcFsSampleAssignResponse::Data& assigned) override;
    std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (AssignPollId pollId) override;
    RpcCallResult fsAssign (AssignPollId pollId, MidiRpcFsSampleAssignResponse::Data& assigned) override;
    RpcCallResult fsMemoryCompaction (MidiRpcFsSampleMemoryCompactionRequest::Type type, MidiRpcFsSampleMemoryCompactionResponse::Data& compacted) override;
    bool isFsMemoryCompactionSupported() override;
    std::future<MidiRpcFsSampleMemoryCompactionResponse::Data> fsMemoryCompactionAsync (MidiRpcFsSampleMemoryCompactionRequest::Type type) override;

private:
    enum class BlockingKind
    {
        passThrough,         // ok whenever an answer arrived; the caller reads the status
        statusWithMessage,   // a refusal carries the device's own text
        statusWithFixedText, // a refusal gives "Device failed with operation"
    };

    template <class Request, class... Args>
    void invokeRequest (std::function<void (MidiRpcMessage&)> reply, Args&&... args);

    template <class Request, class Response, class... Args>
    std::future<typename Response::Data> callAsyncNoCallback (Args&&... args);

    template <class Request, class Response, class... Args>
    std::future<typename Response::Data> callAsyncWithCallback (Callback first, Callback second, Args&&... args);

    template <class Future>
    [[nodiscard]] bool waitForFuture (Future& future, std::optional<int> limitMs = std::nullopt);

    // Starts a call through its future-returning form and waits for it. An answer goes to
    // onAnswer, an exception to logException; the result is then the last-error text.
    template <class StartCall, class OnAnswer, class LogException>
    RpcCallResult awaitCall (StartCall&& startCall, OnAnswer&& onAnswer, LogException&& logException);

    // The blocking form of a call. `out` takes the answer's record, or only its ok byte.
    template <class StartCall, class Out>
    RpcCallResult callBlocking (StartCall&& startCall, Out& out, BlockingKind kind);

    bool areCommandsSupported (std::initializer_list<uint8_t> commandIds);
    std::future<MidiRpcQueryResponse::Data> queryAsync (std::string key);
    RpcCallResult queryFileChunkSizeMax();
    void runHandshake();
    // Learns which unit answers (once per connection) and then closes what transfers cut off from
    // that unit left open.
    void identifyUnit();

    InternalThread::EvenMoreInternalThread handshakeThread;
    std::unique_ptr<CommunicationWorkerIfc> worker;
    CommandMask supportedCommands;
    std::recursive_mutex maskLock;
    juce::AudioFormatManager audioFormatManager;
    std::optional<MidiRpcPingResponse::DeviceInfo> deviceInfo;
    std::optional<MidiRpcSoftwareVersionResponse::Data> softwareVersionRecord;
    std::optional<MidiRpcStorageSpaceResponse::Data> storageSpaceRecord;
    std::optional<MidiRpcQueryResponse::Data> stereoSupport;
    std::atomic<int64_t> fileChunkSizeMax;
    // The handshake's last ping went unanswered; a device that answers other calls but not this
    // one is gone all the same.
    std::atomic<bool> pingUnanswered { false };
    std::recursive_mutex recordLock;
    const juce::String lastErrorText { "Connection failed" };
    const RpcDeviceTiming timing;
    const std::shared_ptr<UnclosedTransfers> unclosedTransfers;
    // Under recordLock. Empty while unknown: before the handshake learned it, or for a device
    // that does not tell its machine identifier.
    std::string answeringUnit;
    // Set from a start until the handshake has learned which unit answers and closed what
    // transfers cut off from it left open: the device is not shown as connected before, so no job
    // meets a file or slot still busy, and none runs on a unit not yet known.
    std::atomic<bool> identifyingUnit { false };
};
} // namespace norvane::midi_rpc
