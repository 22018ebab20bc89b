#pragma once

#include <memory>
#include <vector>

#include "device_api/rpc_call_result.h"
#include "jobs/ferrin_job.h"
#include "jobs/temp_file.h"
#include "services/http_download.h"
#include "state/device_collection.h"

// Installs a new operating system on a device through its OS-upgrade requests. The image is a
// SysEx file (".syx") on the computer, the one ".syx" entry of a zip archive, or the one ".syx"
// entry of a zip archive downloaded from a web address first; an archive with none or several is
// refused, and so is an image that is not an OS image for the device it would go to. An OS image
// is code the device runs: it is fetched over https only (plain http only from the loopback test
// server), within a size cap, and the downloaded archive and every extracted image lie in the
// jobs' private temporary folder and go when the job ends. A stop ends a download at once, and an
// upgrade in progress after its next chunk.
class ComputerToMachineOSUpgradeFerrinJob : public FerrinJob
{
public:
    // The cap on the body applies to the downloaded archive and to the image alike.
    static HttpDownloadLimits defaultLimits();

    ComputerToMachineOSUpgradeFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry,
                                         HttpDownloadLimits limits = defaultLimits());
    ~ComputerToMachineOSUpgradeFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    // The image to send, or juce::File() when there is none (the reason is logged and kept in
    // imageFailure). A file extracted from an archive is held by extractedImage.
    juce::File obtainImageFile();
    juce::File downloadArchive();
    // The archive's one ".syx" entry, extracted; juce::File() when it holds none or several.
    juce::File imageFromArchive (const juce::File& archive, bool downloaded);
    [[nodiscard]] bool loadImage (const juce::File& image, std::vector<uint8_t>& bytes);
    void removeTemporaryFiles();

    juce::String imagePath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    norvane::midi_rpc::RpcCallResult result;
    DeviceCollectionIfc& registry;
    bool needsConfirm = true;
    std::unique_ptr<TempFile> extractedImage;
    std::unique_ptr<TempFile> downloadedArchive;
    // Why there is no image to send, as the queue shows it.
    juce::String imageFailure;
    const HttpDownloadLimits limits;
};
