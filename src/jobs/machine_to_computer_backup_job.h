#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_api/rpc_device_ifc.h"
#include "jobs/backup_container.h"
#include "jobs/ferrin_job.h"
#include "jobs/manifest_archive.h"
#include "state/device_collection.h"

// Saves one data slot of a device (a project or a sound) into a backup archive on the computer:
// the slot's payload as the device stores it and, when the slot's metadata names samples, each of
// them as a WAV file, all described by "manifest.json". Nothing on the device changes.
class MachineToComputerBackupFerrinJob : public FerrinJob
{
public:
    // A sample the slot's metadata names, by the device's hash and size.
    struct SampleData
    {
        uint32_t hash = 0;
        uint32_t size = 0;

        bool operator== (const SampleData&) const = default;
    };

    MachineToComputerBackupFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineToComputerBackupFerrinJob() override;

    static bool isDevBuild (const std::string& osVersion);

protected:
    bool prepare() override;
    bool doWork() override;

private:
    [[nodiscard]] bool downloadSamples (norvane::midi_rpc::RpcDeviceIfc& device, const std::vector<SampleData>& samples,
                                        std::vector<norvane::cloud::model::Sample>& downloaded, TempFile& folder, ManifestArchiveInProgress& archive);
    [[nodiscard]] bool readBackupBinary (norvane::midi_rpc::RpcDeviceIfc& device, ManifestArchiveInProgress& archive);
    void readMetadata (norvane::midi_rpc::RpcDeviceIfc& device);
    norvane::midi_rpc::ProgressCallback progressCallback();
    // What the archive lacks of what the slot names, for the row; empty when nothing.
    juce::String leftOutText() const;

    juce::String sourcePath;
    juce::String destinationFolder;
    std::string extension;
    std::string slotNumberText;
    int productType = 0;
    int fileType = 3;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
    juce::String slotName;
    std::vector<SampleData> sampleReferences;
    uint64_t totalBytes = 0;
    norvane::cloud::model::Container container;
    uint64_t bytesDone = 0;
    uint32_t payloadSize = 0;
    std::vector<SampleData> leftOut; // named by the slot, gone from the device
};
