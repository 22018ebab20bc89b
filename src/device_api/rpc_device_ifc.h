/*
 * Declares the abstract set of calls through which the application drives a device, plus a few
 * non-virtual overloads that run a virtual call and drop its record. Failure can show in two
 * places: the RpcCallResult, and the device's own verdict in the answer, as when a writer's open
 * succeeds as a call but comes back with ok at 0. Stepwise transfers open by path, move chunks by
 * the returned handle and close that handle; the whole-file calls run such a sequence themselves.
 * RpcDevice refreshes its cached device information and its set of supported commands on a
 * successful pingDevice.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/progress_info.h"
#include "device_api/rpc_call_result.h"
#include "device_link/messages/all_messages.h"

namespace norvane::midi_rpc
{
// One connected device as the rest of the application sees it. Most remote procedures come as a
// blocking form (plain name, answer in an out parameter, never throws), a future-returning form
// (Async suffix, throws std::runtime_error when the request cannot go out) and a support test.
// Callers hold it through weak pointers and lock it for each use.
class RpcDeviceIfc
{
public:
    using Callback = std::function<void()>;
    using FsEntries = std::vector<MidiRpcFsSampleReadDirResponse::Entry>;
    using FsRawEntries = std::vector<MidiRpcFsRawReadDirResponse::Entry>;

    // Virtual, so that an owner may delete a device through a pointer to this interface.
    virtual ~RpcDeviceIfc() = default;

    // ---- lifecycle and cached records ----
    [[nodiscard]] virtual bool startHandshake() = 0;
    virtual bool isHandshakeRunning() = 0;
    // Besides starting the device, this ends the lost state that isDeviceLost reports. The result
    // must not be dropped, since it is the only sign of failure the signature offers.
    [[nodiscard]] virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isStopped() = 0;
    virtual void onWorkerDeviceDisconnected() = 0;
    // The cached records are returned by value, so a caller keeps a stable copy while a later ping
    // replaces the stored one.
    virtual MidiRpcPingResponse::DeviceInfo getDeviceInfo() = 0;
    virtual MidiRpcSoftwareVersionResponse::Data getSoftwareVersion() = 0;
    virtual MidiRpcStorageSpaceResponse::Data getStorageSpace() = 0;
    // The answer comes with its value type, which has to be checked before a value field is read;
    // isStereoSupported does both steps.
    virtual MidiRpcQueryResponse::Data getStereoSupportInfo() = 0;
    // Support tests can be built on this: in RpcDevice, isFsGetFileInfoFromDataSupported asks for
    // 0x23 and the raw counterpart for 0x27.
    virtual bool isCommandSupported (uint8_t commandId) = 0;
    // The link to the device went down, the device let a call go unanswered through all its sends
    // and has answered nothing since, or the handshake's last ping went unanswered; start() clears
    // it. The cached records outlive a lost
    // device, this tells the pollers that it is gone.
    virtual bool isDeviceLost() = 0;

    // ---- identity ----
    virtual RpcCallResult pingDevice (MidiRpcPingResponse::DeviceInfo& info) = 0;
    virtual RpcCallResult softwareVersion (MidiRpcSoftwareVersionResponse::Data& version) = 0;
    // A good result only means that an answer arrived, not that the device supports stereo; that
    // is for isStereoSupported to say.
    virtual RpcCallResult queryStereoSupport (MidiRpcQueryResponse::Data& answer) = 0;
    virtual bool isQuerySupported() = 0;
    virtual bool isStereoSupported() = 0;
    // RpcDevice writes uid only when the call succeeds, so the result has to be checked before the
    // value is used.
    virtual RpcCallResult deviceMachineUID (uint32_t& uid) = 0;
    virtual bool isDeviceMachineUIDSupported() = 0;

    // ---- file systems, blocking ----
    virtual RpcCallResult fsReadDir (std::string path, FsEntries& entries) = 0;
    virtual bool isFsReadDirSupported() = 0;
    // The fsRaw calls address the raw file system and the plain fs calls the sample file system.
    // Their entry and record types differ, so the two families cannot be mixed by accident where a
    // record is passed.
    virtual RpcCallResult fsRawReadDir (std::string path, FsRawEntries& entries) = 0;
    virtual bool isFsRawReadDirSupported() = 0;
    // Paths are in the device's own charset, which is why they are std::string; the upload code
    // converts them with fromDeviceCharset only for logs and error texts. The device's answer byte
    // comes back in ok, apart from the result.
    virtual RpcCallResult fsDeleteFile (std::string path, uint8_t& ok) = 0;
    // When this is false, an upload that breaks off cannot remove what it left at the path; it
    // logs a warning and the remains stay.
    virtual bool isFsDeleteFileSupported() = 0;
    // Takes two paths, whereas dataRename takes a path and a name.
    virtual RpcCallResult fsRenameFile (std::string oldPath, std::string newPath, uint8_t& ok) = 0;
    virtual bool isFsRenameFileSupported() = 0;
    virtual RpcCallResult dataRename (std::string path, std::string newName, MidiRpcDataRenameResponse::Data& renamed) = 0;
    virtual bool isDataRenameSupported() = 0;
    virtual RpcCallResult fsRawDeleteFile (std::string path, uint8_t& ok) = 0;
    virtual bool isFsRawDeleteFileSupported() = 0;
    virtual RpcCallResult fsRawRenameFile (std::string oldPath, std::string newPath, uint8_t& ok) = 0;
    virtual bool isFsRawRenameFileSupported() = 0;
    // A good result with info.ok at 0 means that the device answered and has nothing at the path;
    // size and hash count only when info.ok is nonzero. Uploads compare this answer from before
    // the open with one from after a broken-off transfer to tell new remains from an older file.
    virtual RpcCallResult fsGetFileInfoFromPath (std::string path, MidiRpcFsSampleGetFileInfoFromPathV1Response::Data& info) = 0;
    // Without this lookup an upload cannot know what the path held before, so after a failure it
    // removes nothing rather than risk deleting an older file.
    virtual bool isFsGetFileInfoFromPathSupported() = 0;
    virtual RpcCallResult fsRawGetFileInfoFromPath (std::string path, MidiRpcFsRawGetFileInfoFromPathV1Response::Data& info) = 0;
    virtual bool isFsRawGetFileInfoFromPathSupported() = 0;
    // The lookup behind fsGetFileInfoFromData, for callers that have the hash already. A nonzero
    // info.ok means a match, and info.path then tells where the device keeps it.
    virtual RpcCallResult fsGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data& info) = 0;
    virtual bool isFsGetFileInfoFromHashAndSizeSupported() = 0;
    virtual RpcCallResult fsRawGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data& info) = 0;
    virtual bool isFsRawGetFileInfoFromHashAndSizeSupported() = 0;
    virtual RpcCallResult fsCreateDir (std::string path, uint8_t& ok) = 0;
    virtual bool isFsCreateDirSupported() = 0;
    virtual RpcCallResult fsRawCreateDir (std::string path, uint8_t& ok) = 0;
    virtual bool isFsRawCreateDirSupported() = 0;
    virtual RpcCallResult fsDeleteDir (std::string path, uint8_t& ok) = 0;
    virtual bool isFsDeleteDirSupported() = 0;
    virtual RpcCallResult fsRawDeleteDir (std::string path, uint8_t& ok) = 0;
    virtual bool isFsRawDeleteDirSupported() = 0;
    // Begins a read: the handle obtained here goes into each fsReadFile and finally into
    // fsCloseFileReader.
    virtual RpcCallResult fsOpenFileReader (std::string path, MidiRpcFsSampleOpenFileForReadResponse::Data& reader) = 0;
    virtual RpcCallResult fsCloseFileReader (uint32_t handle, MidiRpcFsSampleCloseFileReaderResponse::Data& closed) = 0;
    // Each read names its own byte offset, so a chunk can be asked for again without reopening the
    // file.
    virtual RpcCallResult fsReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk) = 0;
    // The one support test for opening, reading and closing alike.
    virtual bool isFsFileReadingSupported() = 0;
    virtual RpcCallResult fsRawOpenFileReader (std::string path, MidiRpcFsRawOpenFileForReadResponse::Data& reader) = 0;
    virtual RpcCallResult fsRawCloseFileReader (uint32_t handle, MidiRpcFsRawCloseFileReaderResponse::Data& closed) = 0;
    virtual RpcCallResult fsRawReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk) = 0;
    virtual bool isFsRawFileReadingSupported() = 0;
    // Announces the size of the whole file before any byte is sent. Check writer.ok as well as the
    // result: at 0 the device refused the open, and writeWholeFile then stops without a close
    // because it has no writer.
    virtual RpcCallResult fsOpenFileWriter (std::string path, uint32_t size, MidiRpcFsSampleOpenFileForWriteResponse::Data& writer) = 0;
    // The size is what really arrived, not what the open announced. If 1000 bytes were announced
    // and the upload stops after two chunks of 300, the writer is closed with 600. An unfinished
    // writer must be closed too, or it keeps the file busy on the device.
    virtual RpcCallResult fsCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsSampleCloseFileWriterResponse::Data& closed) = 0;
    // The explicit offset makes a resend possible: the sample upload moves its offset on only
    // after a successful write, so a retry sends the same bytes to the same place.
    virtual RpcCallResult fsWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written) = 0;
    virtual bool isFsFileWritingSupported() = 0;
    virtual RpcCallResult fsRawOpenFileWriter (std::string path, uint32_t size, MidiRpcFsRawOpenFileForWriteResponse::Data& writer) = 0;
    virtual RpcCallResult fsRawCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsRawCloseFileWriterResponse::Data& closed) = 0;
    // Has the same form as fsWriteFile, but the raw upload does not resend: its first failed chunk
    // closes the writer and ends the transfer.
    virtual RpcCallResult fsRawWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written) = 0;
    virtual bool isFsRawFileWritingSupported() = 0;

    // ---- OS upgrade, blocking ----
    virtual RpcCallResult osUpgradeStart (uint32_t size, bool option, MidiRpcOsUpgradeStartResponse::Data& started) = 0;
    virtual RpcCallResult osUpgradeEnd (signed char finish, MidiRpcOsUpgradeEndResponse::Data& ended) = 0;
    virtual RpcCallResult osUpgradeWrite (int offset, const void* data, uint32_t length, MidiRpcOsUpgradeWriteResponse::Data& written) = 0;
    // Covers osUpgradeStart, osUpgradeWrite and osUpgradeEnd together.
    virtual bool isOsUpgradeSupported() = 0;

    // ---- whole-file transfers ----
    virtual RpcCallResult fsGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath) = 0;
    virtual bool isFsGetFileInfoFromDataSupported() = 0;
    // On a failed call found and devicePath keep their old values. On a good one both are
    // overwritten even without a match, so test the result first, then found, and only then use
    // devicePath.
    virtual RpcCallResult fsRawGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath) = 0;
    virtual bool isFsRawGetFileInfoFromDataSupported() = 0;
    // Blocks until the transfer ends. An empty progress callback is allowed; otherwise it runs
    // after each attempt, also a failed one that will be retried, so the same remaining count can
    // be reported twice. Setting its abort flag fails the upload even after the last chunk, and
    // new remains are then removed where the device supports it. Empty input opens and closes a
    // writer without calling progress.
    virtual RpcCallResult writeSampleFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) = 0;
    // RpcDevice passes this on as a list with one part, so both forms share one upload loop.
    virtual RpcCallResult writeDataFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) = 0;
    // The parts are borrowed: no pointer may be null, and the vectors must live until the call
    // returns. Chunks never span two parts, while the chunk index runs on across them. With a
    // limit of 512, parts of 700 and 100 bytes go out as 512, 188 and 100 bytes under indices 0, 1
    // and 2. An empty part sends nothing and uses no index.
    virtual RpcCallResult writeDataFile (std::string path, const std::vector<const std::vector<uint8_t>*>& parts, ProgressCallback progress) = 0;
    // Follows the same open, write and close sequence as writeSampleFile, with the raw calls and
    // without resending chunks.
    virtual RpcCallResult writeRawFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress) = 0;
    virtual RpcCallResult upgradeOs (const std::vector<uint8_t>& image, ProgressCallback progress, bool needsConfirm) = 0;
    virtual RpcCallResult writeAudioBuffer (std::string path, const std::vector<int16_t>& samples, bool stereo, int numSamples,
                                            uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress) = 0;
    virtual RpcCallResult writeAudioSource (std::string path, juce::AudioSource* source, bool stereo, int numSamples,
                                            uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress) = 0;
    virtual RpcCallResult writeAudioFile (std::string path, juce::AudioFormatReaderSource* source, ProgressCallback progress) = 0;
    virtual RpcCallResult readSampleFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress) = 0;
    virtual RpcCallResult readRawFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress) = 0;
    // Returns through out parameters what writeAudioBuffer takes as input: the samples, the stereo
    // flag, the counts and the loop settings.
    virtual RpcCallResult readSampleAudio (std::string path, std::vector<int16_t>& samples, bool& stereo, int& numSamples, int& sampleRate,
                                           int& loopType, int& loopStart, int& loopEnd, ProgressCallback progress) = 0;
    virtual RpcCallResult readDataFile (std::string path, std::vector<uint8_t>& bytes, int expectedSize, bool openFlag, ProgressCallback progress) = 0;

    // ---- storage, raw MIDI and the data store ----
    virtual RpcCallResult storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId storageType, MidiRpcStorageSpaceResponse::Data& space) = 0;
    virtual bool isStorageSpaceSupported() = 0;
    // Gives a bare bool where the remote procedures give an RpcCallResult, so a failure comes
    // without an error text.
    [[nodiscard]] virtual bool sendRawMidi (const juce::MidiMessage& message) = 0;
    virtual std::future<MidiRpcDataListResponse::Data> dataListAsync (std::string path) = 0;
    // Lists a folder, not a slot. A slot path is the folder, a slash and the number, so "/a/12" is
    // slot 12 in the listing of "/a", and "/12" is slot 12 in that of "/".
    virtual RpcCallResult dataList (std::string path, MidiRpcDataListResponse::Data& listing) = 0;
    virtual std::future<MidiRpcDataListResponse::Data> dataListAsync (std::string path, int rangeStart, int rangeEnd) = 0;
    // RpcDevice's upload code reads a single slot by asking for number to number + 1, so 5 to 6
    // for slot 5. It still compares each entry's slot with the number, and it uses the entries
    // only if listing.ok is nonzero.
    virtual RpcCallResult dataList (std::string path, int rangeStart, int rangeEnd, MidiRpcDataListResponse::Data& listing) = 0;
    // Slot uploads learn the earlier state of a slot from the listing; without it they leave any
    // remains of a failed upload in place.
    virtual bool isDataListSupported() = 0;
    virtual std::future<MidiRpcDataReadOpenResponse::Data> dataReadOpenAsync (std::string path, bool option) = 0;
    virtual RpcCallResult dataReadOpen (std::string path, bool option, MidiRpcDataReadOpenResponse::Data& opened) = 0;
    virtual std::future<MidiRpcDataReadCloseResponse::Data> dataReadCloseAsync (uint32_t handle) = 0;
    virtual RpcCallResult dataReadClose (uint32_t handle, MidiRpcDataReadCloseResponse::Data& closed) = 0;
    virtual std::future<MidiRpcDataReadPartialResponse::Data> dataReadReadPartialAsync (uint32_t handle, uint32_t chunkIndex) = 0;
    // Chunks are addressed by index here, not by byte offset and length as in fsReadFile.
    virtual RpcCallResult dataReadReadPartial (uint32_t handle, uint32_t chunkIndex, MidiRpcDataReadPartialResponse::Data& chunk) = 0;
    virtual bool isDataReadingSupported() = 0;
    virtual std::future<MidiRpcDataWriteOpenResponse::Data> dataWriteOpenAsync (std::string path, uint32_t size) = 0;
    // The size is the sum over all parts of the upload. As with files, opened.ok at 0 is a refusal
    // even though the call itself succeeded.
    virtual RpcCallResult dataWriteOpen (std::string path, uint32_t size, MidiRpcDataWriteOpenResponse::Data& opened) = 0;
    virtual std::future<MidiRpcDataWriteCloseResponse::Data> dataWriteCloseAsync (uint32_t handle, uint32_t count) = 0;
    // Needed after a failed upload as well. When the device does not answer it, RpcDevice keeps
    // the close for the next connection of the same unit.
    virtual RpcCallResult dataWriteClose (uint32_t handle, uint32_t count, MidiRpcDataWriteCloseResponse::Data& closed) = 0;
    virtual std::future<MidiRpcDataWritePartialResponse::Data> dataWriteWritePartialAsync (uint32_t handle, uint32_t chunkIndex,
                                                                                           const void* data, uint32_t length) = 0;
    // The index must go up by one per chunk over the whole upload and not restart with a new part.
    // writeDataFile does not resend: a failed chunk ends the transfer.
    virtual RpcCallResult dataWriteWritePartial (uint32_t handle, uint32_t chunkIndex, const void* data, uint32_t length,
                                                 MidiRpcDataWritePartialResponse::Data& written) = 0;
    virtual bool isDataWritingSupported() = 0;
    virtual std::future<MidiRpcDataMoveResponse::Data> dataMoveAsync (std::string source, std::string destination) = 0;
    virtual RpcCallResult dataMove (std::string source, std::string destination, MidiRpcDataMoveResponse::Data& moved) = 0;
    virtual bool isDataMoveSupported() = 0;
    virtual std::future<MidiRpcDataCopyResponse::Data> dataCopyAsync (std::string source, std::string destination) = 0;
    virtual RpcCallResult dataCopy (std::string source, std::string destination, MidiRpcDataCopyResponse::Data& copied) = 0;
    virtual bool isDataCopySupported() = 0;
    virtual std::future<MidiRpcDataSwapResponse::Data> dataSwapAsync (std::string first, std::string second) = 0;
    virtual RpcCallResult dataSwap (std::string first, std::string second, MidiRpcDataSwapResponse::Data& swapped) = 0;
    virtual bool isDataSwapSupported() = 0;
    virtual std::future<MidiRpcDataClearResponse::Data> dataClearAsync (std::string path) = 0;
    // The slot counterpart of deleting a file: a broken-off slot upload uses it to take away what
    // it left.
    virtual RpcCallResult dataClear (std::string path, MidiRpcDataClearResponse::Data& cleared) = 0;
    // If this is false, the remains of a failed slot upload stay in the slot and only a warning is
    // logged.
    virtual bool isDataClearSupported() = 0;

    // ---- future-returning forms of the identity and file-system operations ----
    virtual std::future<MidiRpcPingResponse::DeviceInfo> pingDeviceAsync() = 0;
    virtual std::future<MidiRpcSoftwareVersionResponse::Data> softwareVersionAsync() = 0;
    virtual std::future<MidiRpcQueryResponse::Data> queryStereoSupportAsync() = 0;
    virtual std::future<MidiRpcDeviceUIDResponse::Data> deviceMachineUIDAsync() = 0;
    virtual std::future<FsEntries> fsReadDirAsync (std::string path) = 0;
    virtual std::future<FsRawEntries> fsRawReadDirAsync (std::string path) = 0;
    // The callback takes no arguments, so it can signal a failure but not explain it; the answer
    // itself comes through the future.
    virtual std::future<MidiRpcFsSampleDeleteFileResponse::Data> fsDeleteFileAsync (std::string path, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsSampleRenameFileResponse::Data> fsRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure) = 0;
    virtual std::future<MidiRpcDataRenameResponse::Data> dataRenameAsync (std::string path, std::string newName, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsRawDeleteFileResponse::Data> fsRawDeleteFileAsync (std::string path, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsRawRenameFileResponse::Data> fsRawRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsSampleGetFileInfoFromPathV1Response::Data> fsGetFileInfoFromPathAsync (std::string path) = 0;
    virtual std::future<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data> fsGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size) = 0;
    virtual std::future<MidiRpcFsRawGetFileInfoFromPathV1Response::Data> fsRawGetFileInfoFromPathAsync (std::string path) = 0;
    virtual std::future<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data> fsRawGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size) = 0;
    // Creating a folder takes a callback for either outcome, while the delete and rename forms
    // take one for failure alone.
    virtual std::future<MidiRpcFsSampleCreateDirResponse::Data> fsCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsRawCreateDirResponse::Data> fsRawCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsSampleDeleteDirResponse::Data> fsDeleteDirAsync (std::string path, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsRawDeleteDirResponse::Data> fsRawDeleteDirAsync (std::string path, Callback onFailure) = 0;
    virtual std::future<MidiRpcFsSampleOpenFileForReadResponse::Data> fsOpenFileReaderAsync (std::string path) = 0;
    virtual std::future<MidiRpcFsSampleCloseFileReaderResponse::Data> fsCloseFileReaderAsync (uint32_t handle) = 0;
    virtual std::future<MidiRpcReadFileResponse::Data> fsReadFileAsync (uint32_t handle, uint32_t offset, int length) = 0;
    virtual std::future<MidiRpcFsRawOpenFileForReadResponse::Data> fsRawOpenFileReaderAsync (std::string path) = 0;
    virtual std::future<MidiRpcFsRawCloseFileReaderResponse::Data> fsRawCloseFileReaderAsync (uint32_t handle) = 0;
    virtual std::future<MidiRpcReadFileResponse::Data> fsRawReadFileAsync (uint32_t handle, uint32_t offset, int length) = 0;
    virtual std::future<MidiRpcFsSampleOpenFileForWriteResponse::Data> fsOpenFileWriterAsync (std::string path, uint32_t size) = 0;
    virtual std::future<MidiRpcFsSampleCloseFileWriterResponse::Data> fsCloseFileWriterAsync (uint32_t handle, uint32_t size) = 0;
    virtual std::future<MidiRpcWriteFileResponse::Data> fsWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length) = 0;
    virtual std::future<MidiRpcFsRawOpenFileForWriteResponse::Data> fsRawOpenFileWriterAsync (std::string path, uint32_t size) = 0;
    virtual std::future<MidiRpcFsRawCloseFileWriterResponse::Data> fsRawCloseFileWriterAsync (uint32_t handle, uint32_t size) = 0;
    virtual std::future<MidiRpcWriteFileResponse::Data> fsRawWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length) = 0;
    virtual std::future<MidiRpcOsUpgradeStartResponse::Data> osUpgradeStartAsync (uint32_t size, bool option) = 0;
    virtual std::future<MidiRpcOsUpgradeEndResponse::Data> osUpgradeEndAsync (signed char finish) = 0;
    virtual std::future<MidiRpcOsUpgradeWriteResponse::Data> osUpgradeWriteAsync (int offset, const void* data, uint32_t length) = 0;
    // Takes a local path as a juce::String, unlike the device paths, and returns a plain bool
    // although it stands among the future-returning forms.
    virtual bool checkIfFileMatchesHashAndSize (juce::String localFilePath, uint32_t hash, uint32_t size) = 0;
    virtual std::future<MidiRpcStorageSpaceResponse::Data> storageSpaceAsync (MidiRpcStorageSpaceRequest::StorageTypeId storageType) = 0;

    // ---- second-form file information, tempo, sample-player memory ----
    virtual RpcCallResult fsGetFileInfoFromPathV2 (std::string path, MidiRpcFsSampleGetFileInfoFromPathV2Response::Data& info) = 0;
    // Separate from the test for the first form, so support for one must not be taken as support
    // for the other.
    virtual bool isFsGetFileInfoFromPathV2Supported() = 0;
    virtual std::future<MidiRpcFsSampleGetFileInfoFromPathV2Response::Data> fsGetFileInfoFromPathV2Async (std::string path) = 0;
    virtual RpcCallResult tempoRead (MidiRpcTempoReadResponse::Data& tempo) = 0;
    virtual bool isTempoReadSupported() = 0;
    virtual std::future<MidiRpcTempoReadResponse::Data> tempoReadAsync() = 0;
    virtual RpcCallResult tempoWrite (MidiRpcTempoWriteRequest::Destination destination, float bpm, MidiRpcTempoWriteResponse::Data& written) = 0;
    virtual bool isTempoWriteSupported() = 0;
    virtual std::future<MidiRpcTempoWriteResponse::Data> tempoWriteAsync (MidiRpcTempoWriteRequest::Destination destination, float bpm) = 0;
    virtual RpcCallResult fsListRam (MidiRpcFsSampleListRamResponse::Data& ram) = 0;
    virtual bool isFsListRamSupported() = 0;
    virtual std::future<MidiRpcFsSampleListRamResponse::Data> fsListRamAsync() = 0;
    // The same listing narrowed by two values; both overloads fill the same record type and share
    // isFsListRamSupported.
    virtual RpcCallResult fsListRam (int16_t valueA, int16_t valueB, MidiRpcFsSampleListRamResponse::Data& ram) = 0;
    virtual std::future<MidiRpcFsSampleListRamResponse::Data> fsListRamAsync (int16_t valueA, int16_t valueB) = 0;
    virtual RpcCallResult fsClearRam (std::vector<uint16_t> entries, MidiRpcFsSampleClearRamResponse::Data& cleared) = 0;
    // The argument type picks the overload: a list names single entries, a purge flag does without
    // a list.
    virtual RpcCallResult fsClearRam (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag, MidiRpcFsSampleClearRamResponse::Data& cleared) = 0;
    virtual bool isFsClearRamSupported() = 0;
    virtual std::future<MidiRpcFsSampleClearRamResponse::Data> fsClearRamAsync (std::vector<uint16_t> entries) = 0;
    virtual std::future<MidiRpcFsSampleClearRamResponse::Data> fsClearRamAsync (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag) = 0;
    virtual RpcCallResult fsAssign (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB,
                                    MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned) = 0;
    // Names the sample by its path instead of by hash and size; the remaining arguments are the
    // same as in the overload above.
    virtual RpcCallResult fsAssign (std::string path, int valueA, int valueB, bool flagA, bool flagB,
                                    MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned) = 0;
    virtual bool isFsAssignSupported() = 0;
    virtual std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB,
                                                                            MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) = 0;
    virtual std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (std::string path, int valueA, int valueB, bool flagA, bool flagB,
                                                                            MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) = 0;
    virtual std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode) = 0;
    virtual RpcCallResult fsAssign (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode,
                                    MidiRpcFsSampleAssignResponse::Data& assigned) = 0;
    virtual std::future<MidiRpcFsSampleAssignResponse::Data> fsAssignAsync (AssignPollId pollId) = 0;
    // AssignPollId selects this overload by type. It fills the same record as the other assign
    // forms, so a caller can handle both answers with the same code.
    virtual RpcCallResult fsAssign (AssignPollId pollId, MidiRpcFsSampleAssignResponse::Data& assigned) = 0;
    virtual RpcCallResult fsMemoryCompaction (MidiRpcFsSampleMemoryCompactionRequest::Type type, MidiRpcFsSampleMemoryCompactionResponse::Data& compacted) = 0;
    virtual bool isFsMemoryCompactionSupported() = 0;
    virtual std::future<MidiRpcFsSampleMemoryCompactionResponse::Data> fsMemoryCompactionAsync (MidiRpcFsSampleMemoryCompactionRequest::Type type) = 0;

    // ---- for callers that need only the result; the answer's record is dropped ----
    RpcCallResult fsDeleteFile (std::string path)
    {
        // The ok argument selects the virtual overload; without it this function would call itself
        // without end. Moving the path is fine because the lambda runs exactly once, before
        // withDroppedOk returns.
        return withDroppedOk ([&] (uint8_t& ok) { return fsDeleteFile (std::move (path), ok); });
    }
    // A derived class that overrides the two-argument form hides this overload by C++ name lookup.
    // Call it through an RpcDeviceIfc reference or pointer, or add a using declaration there.
    RpcCallResult fsRawDeleteFile (std::string path)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsRawDeleteFile (std::move (path), ok); });
    }
    RpcCallResult fsRenameFile (std::string oldPath, std::string newPath)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsRenameFile (std::move (oldPath), std::move (newPath), ok); });
    }
    RpcCallResult fsRawRenameFile (std::string oldPath, std::string newPath)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsRawRenameFile (std::move (oldPath), std::move (newPath), ok); });
    }
    RpcCallResult fsCreateDir (std::string path)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsCreateDir (std::move (path), ok); });
    }
    RpcCallResult fsRawCreateDir (std::string path)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsRawCreateDir (std::move (path), ok); });
    }
    RpcCallResult fsDeleteDir (std::string path)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsDeleteDir (std::move (path), ok); });
    }
    RpcCallResult fsRawDeleteDir (std::string path)
    {
        return withDroppedOk ([&] (uint8_t& ok) { return fsRawDeleteDir (std::move (path), ok); });
    }
    // The record is a whole structure and not a byte, so withDroppedOk does not fit and a local
    // record takes its place. Whatever the device says only in that record is lost to the caller.
    RpcCallResult dataMove (std::string source, std::string destination)
    {
        MidiRpcDataMoveResponse::Data moved;
        return dataMove (std::move (source), std::move (destination), moved);
    }
    RpcCallResult dataCopy (std::string source, std::string destination)
    {
        MidiRpcDataCopyResponse::Data copied;
        return dataCopy (std::move (source), std::move (destination), copied);
    }
    RpcCallResult dataSwap (std::string first, std::string second)
    {
        MidiRpcDataSwapResponse::Data swapped;
        return dataSwap (std::move (first), std::move (second), swapped);
    }
    RpcCallResult dataClear (std::string path)
    {
        MidiRpcDataClearResponse::Data cleared;
        return dataClear (std::move (path), cleared);
    }

private:
    // Lends the call a local byte that dies on return, so the call must finish with the reference
    // before it returns, as a blocking form does. The byte is not merged into the result: a good
    // result is passed on unchanged even if the byte is 0.
    template <class Call>
    static RpcCallResult withDroppedOk (Call&& call)
    {
        uint8_t ok = 0;
        return call (ok);
    }
};
} // namespace norvane::midi_rpc
