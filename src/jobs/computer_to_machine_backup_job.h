#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "device_api/rpc_device_ifc.h"
#include "jobs/backup_container.h"
#include "jobs/backup_samples_selector.h"
#include "jobs/ferrin_job.h"
#include "jobs/safe_zip.h"
#include "state/device_collection.h"

// Sends a backup archive from the computer into one empty data slot of a device: first the samples
// the user picks in the import dialog, then the slot's payload, verified before it goes. The
// archive is read only through the checked zip reading, every entry within its cap.
class ComputerToMachineBackupFerrinJob : public FerrinJob
{
public:
    ComputerToMachineBackupFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~ComputerToMachineBackupFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    [[nodiscard]] bool writeSamples (norvane::midi_rpc::RpcDeviceIfc& device, const norvane::cloud::model::Container& container,
                                     norvane::juce_tools::SafeZipArchive& archive,
                                     const std::vector<ImportProjectsWithSamplesComponent::SelectedSample>& samples);
    [[nodiscard]] bool writePayload (norvane::midi_rpc::RpcDeviceIfc& device, norvane::juce_tools::SafeZipArchive& archive, const juce::ZipFile::ZipEntry& entry);
    void skipSample (const juce::String& name, const char* reason);
    // What the row says when the restore ends Done: samples written beside others, samples not sent.
    juce::String doneText() const;

    int deviceIndex = 0;
    juce::String sourcePath;
    juce::String destinationPath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
    std::unique_ptr<BackupSamplesSelector> selector;
    BackupSamplesSelector::Selection selection;
    juce::StringArray writtenBeside, notSent;
};
