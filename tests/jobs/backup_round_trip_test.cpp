// A slot backed up into an archive and restored from it, through the facade, the manager and the
// simulator on virtual MIDI ports, comes back byte for byte.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "jobs/import_apply_to_all.h"
#include "scratch_folder.h"
#include "testing/device_simulator/slot_content_name.h"
#include "testing/import_dialog_driver.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using namespace backup_fixtures;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace
{
struct BackupRoundTrip : ::testing::Test
{
    BackupRoundTrip() { importApplyToAll = false; }

    std::shared_ptr<FerrinTask> lastTaskWhenEnded()
    {
        pumpUntil ([&] {
            const auto& tasks = stack.manager().getTasks();
            const auto status = tasks.empty() ? -1 : tasks.back()->status.load();
            return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
        });
        return stack.manager().getTasks().back();
    }

    void roundTrip (const std::string& folder, int slot, const std::vector<DeviceSample>& samples, const std::string& extension)
    {
        const auto slotPath = folder + "/" + std::to_string (slot);
        // The data carries the project's name, as a device's does.
        const auto payload = buildDevicePayload (ferrin::testing::namedSlotData ("Keep Me", parsePayload (payloadOf (20000, slot)).data));
        putSamples (stack.sim, samples);
        stack.sim.setSlot (folder, slot, SimulatedSlot { "Keep Me", payload, readWrite, true, metadataNaming (samples) });
        const int device = stack.connectSimulator();
        ASSERT_NE (device, 0);

        stack.api->upload (device, slotPath, scratch.folder.getFullPathName().toStdString(), false);
        auto backup = lastTaskWhenEnded();
        ASSERT_EQ (backup->status.load(), FerrinTaskStatus::done) << backup->getMessage();
        const auto archive = scratch / ("Keep Me." + extension);
        EXPECT_EQ (backup->getMessage(), "Saved as: " + archive.getFullPathName());
        ASSERT_TRUE (archive.existsAsFile());
        EXPECT_EQ (backup->totalSize.load(), static_cast<uint64_t> (archive.getSize()));

        // The slot emptied and the samples gone from the device.
        stack.sim.setSlot (folder, slot, SimulatedSlot {});
        auto rpc = stack.registry.getDevice (device).lock();
        ASSERT_NE (rpc, nullptr);
        for (const auto& s : samples)
            ASSERT_TRUE (rpc->fsDeleteFile (s.path).ok);
        rpc.reset();

        stack.api->download (device, slotPath, archive.getFullPathName().toStdString());
        auto* dialog = ferrin::testing::waitForImportDialog();
        ASSERT_NE (dialog, nullptr);
        std::vector<ImportProjectsWithSamplesComponent::SelectedSample> every;
        for (const auto& s : samples)
            every.push_back ({ juce::String (s.path), "Samples" + juce::String (s.path) + ".wav", s.size() });
        dialog->accept (every);

        auto restore = lastTaskWhenEnded();
        ASSERT_EQ (restore->status.load(), FerrinTaskStatus::done) << restore->getMessage();
        EXPECT_EQ (stack.sim.slot (slotPath)->content, payload);
        // Listed under the name the restored data carries, not nameless as if nothing came back.
        EXPECT_EQ (stack.sim.slot (slotPath)->name, "Keep Me");
        EXPECT_TRUE (stack.sim.slot (slotPath)->inUse);
        EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
    }

    // Each sample as the device holds it now, against what it held before the backup.
    ::testing::AssertionResult storedByteForByte (const std::vector<DeviceSample>& samples)
    {
        for (const auto& s : samples)
        {
            const auto stored = stack.sim.sampleFile (s.path);
            if (! stored.has_value())
                return ::testing::AssertionFailure() << s.path << " is missing";
            if (*stored != s.bytes)
                return ::testing::AssertionFailure() << s.path << " differs: " << stored->size() << " bytes, expected " << s.bytes.size();
        }
        return ::testing::AssertionSuccess();
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
};
} // namespace

TEST_F (BackupRoundTrip, AProjectWithThreeSamplesComesBackByteForByte)
{
    // The simulator is an Osprey (device id 20): projects are .oyprj files.
    const auto samples = threeSamples();
    roundTrip ("/projects", 3, samples, "oyprj");
    EXPECT_TRUE (storedByteForByte (samples));
}

TEST_F (BackupRoundTrip, ASoundOfABankComesBackByteForByte)
{
    const std::vector<DeviceSample> samples { { "/samples/one/shot", deviceSampleBytes (3000, true, 1, 10, 2990, 7) } };
    roundTrip ("/soundbanks/A", 2, samples, "oysnd");
    EXPECT_TRUE (storedByteForByte (samples));
}
