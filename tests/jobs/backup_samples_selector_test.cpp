/*
 * Builds the import dialog directly on a two-sample container and checks the device paths it
 * offers, the single answer it gives and the background it paints. The choice between project
 * paths and own paths lives in the global importToSamplePaths, which outlives each dialog, so the
 * first test sets it before building one. The last test goes through the selector instead, which
 * has to return without a selection on the message thread.
 */
#include <gtest/gtest.h>

#include "jobs/backup_samples_selector.h"
#include "jobs/import_apply_to_all.h"
#include "testing/device_registry_stand_in.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/ui/snapshot_folder.h"

using norvane::cloud::model::Container;
using SelectedSample = ImportProjectsWithSamplesComponent::SelectedSample;

namespace
{
Container kitWithSamples()
{
    Container c;
    c.FormatVersion = "1.0";
    c.FileType = "Project";
    c.Payload = "KIT1";
    // The second name has a folder called samples below Samples and two dots, to show how much of
    // each is cut.
    c.Samples = std::vector<norvane::cloud::model::Sample> { { "Samples/drums/kick.wav", "1", 100 }, { "Samples/samples/pad.v2.wav", "2", 200 } };
    return c;
}
} // namespace

TEST (ImportDialogFirstForm, OffersEverySampleUnderTheProjectOrAtItsOwnPath)
{
    // A device that holds neither sample.
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (5, sim);
    importToSamplePaths = false;
    ImportProjectsWithSamplesComponent dialog (registry, 5, kitWithSamples());
    // Under the project only the file name counts: Samples/drums/kick.wav becomes
    // /projects/KIT1/kick, and pad.v2.wav loses just its last extension.
    EXPECT_EQ (dialog.getSelectedSamples(), (std::vector<SelectedSample> { { "/projects/KIT1/kick", "Samples/drums/kick.wav", 100 }, { "/projects/KIT1/pad.v2", "Samples/samples/pad.v2.wav", 200 } }));

    dialog.samplePathButton.triggerClick();
    // triggerClick only posts the click, so the choice changes once the messages are delivered.
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_TRUE (importToSamplePaths.load());
    const std::vector<SelectedSample> ownPaths { { "/drums/kick", "Samples/drums/kick.wav", 100 }, { "/samples/pad.v2", "Samples/samples/pad.v2.wav", 200 } };
    EXPECT_EQ (dialog.getSelectedSamples(), ownPaths);

    // "Apply to all" takes the remembered choice into a dialog made later.
    importToSamplePaths = false;
    // Built while the flag is false, so the own paths must reach this dialog after its
    // construction.
    ImportProjectsWithSamplesComponent later (registry, 5, kitWithSamples());
    importToSamplePaths = true;
    later.applyRememberedChoice();
    EXPECT_EQ (later.getSelectedSamples(), ownPaths);
    importToSamplePaths = false;
}

TEST (ImportDialogFirstForm, AnswersOnceAndPaintsItsBackground)
{
    ferrin::testing::DeviceRegistryStandIn registry;
    ImportProjectsWithSamplesComponent dialog (registry, 5, kitWithSamples());
    std::vector<int> answers;
    dialog.onAnswer = [&] (int code, auto) { answers.push_back (code); };
    dialog.cancel();
    // A second answer after the cancel must neither call onAnswer again nor change the result.
    dialog.accept ({});
    EXPECT_EQ (answers, std::vector<int> { ImportProjectsWithSamplesComponent::cancelled });
    EXPECT_EQ (dialog.result.load(), ImportProjectsWithSamplesComponent::cancelled);

    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 500, 340));
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff1e1e1e));
    EXPECT_EQ (image.getPixelAt (250, 200), juce::Colour (0xff1e1e1e));
    ferrin::testing::saveSnapshot (image, "import_dialog");
}

TEST (ImportDialogFirstForm, IsNeverWaitedForOnTheMessageThread)
{
    ferrin::testing::DeviceRegistryStandIn registry;
    ferrin::testing::ScopedLogCapture capture;
    BackupSamplesSelector selector;
    BackupSamplesSelector::Selection result;
    // Waiting here would block the very thread that has to deliver the dialog's clicks.
    selector.getSamplesToSend (kitWithSamples(), registry, 5, false, result);
    EXPECT_FALSE (result.has_value());
    EXPECT_TRUE (capture.sink().anyContaining ("asked for on the message thread"));
}
