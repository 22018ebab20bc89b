/*
 * Checks how names and paths are carried over between a device and the computer, in both
 * directions. Tables of rows first call the path functions directly; later tests run the
 * empty-folder and copy jobs against a simulated device and look at the scratch folder. The
 * simulator is registered under number 5, and a Locurl with that number as its first value leads a
 * job to it, so registration must come before the run. Results are read from the shared task, the
 * job's destination path and the disk.
 */
#include <gtest/gtest.h>

#include "backup_fixtures.h"

#include "jobs/computer_to_machine_copy_job.h"
#include "jobs/ferrin_task.h"
#include "jobs/local_file_names.h"
#include "jobs/machine_to_computer_copy_job.h"
#include "jobs/machine_to_computer_empty_folder_job.h"
#include "scratch_folder.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"

namespace
{
// Audio endings are taken off on the way to the device, while a preset keeps its ending.
TEST (CopyJobPaths, DevicePathOfAComputerFile)
{
    struct Row
    {
        const char* sourceName;
        const char* folder;
        const char* destinationName;
        const char* devicePath;
    };
    // "loop.wav.wav" loses both endings and becomes "loop". ".PTPST" is recognised in any case and
    // written in lower case, but ".pt-pst" is no known ending and stays. A slash at the end of the
    // folder is not doubled.
    const Row rows[] = {
        { "kick.wav", "/samples", "kick.wav", "/samples/kick" },
        { "kick", "/samples", "kick", "/samples/kick" },
        { "preset.ptpst", "/presets", "preset.ptpst", "/presets/preset.ptpst" },
        { "preset.PTPST", "/presets", "preset.PTPST", "/presets/preset.ptpst" },
        { "preset.pt-pst", "/presets", "preset.pt-pst", "/presets/preset.pt-pst" },
        { "loop.wav.wav", "/samples", "loop.wav.wav", "/samples/loop" },
        { "snare.aiff", "/samples/", "snare.aiff", "/samples/snare" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sourceName);
        const Locurl source (1, "/home/u", row.sourceName, false, 0);
        const Locurl destination (5, row.folder, row.destinationName, true, 0);
        EXPECT_EQ (computerToMachineDevicePath (source, destination), row.devicePath);
    }
}

// The estimate is 80 bytes plus the samples at 48000 frames a second with 2 bytes per channel,
// whatever rate the source has.
TEST (CopyJobPaths, SizeEstimateIn64Bits)
{
    // 44100 frames at 44100 Hz last one second: 48000 frames * 2 channels * 2 bytes = 192000.
    EXPECT_EQ (estimatedDeviceSampleBytes (44100.0, 44100, 2), 80 + 192000);
    EXPECT_EQ (estimatedDeviceSampleBytes (44100.0, 44100, 1), 80 + 96000);
    EXPECT_EQ (estimatedDeviceSampleBytes (48000.0, 48000, 1), 80 + 96000);
    // An hour of stereo at 8 kHz converts to more than 2 GiB.
    EXPECT_EQ (estimatedDeviceSampleBytes (8000.0, 8000LL * 3600, 2), 80 + 48000LL * 3600 * 4);
}

// A ".pt-snd" file becomes ".ptpst"; other names get ".wav" unless they already end in it.
TEST (CopyJobPaths, ComputerFileNameOfADeviceFile)
{
    struct Row
    {
        const char* sourceName;
        const char* destinationName;
        const char* fileName;
    };
    // The check for ".wav" minds case, so "KICK.WAV" gets a second ending. Slashes, backslashes
    // and the tab become "_". The dots of "../x.pt-snd" stay, because after the slash is replaced
    // the name is no longer made of dots alone.
    const Row rows[] = {
        { "Bass.pt-snd", "Bass.pt-snd", "Bass.ptpst" },
        { "kick", "kick", "kick.wav" },
        { "kick.wav", "kick.wav", "kick.wav" },
        { "KICK.WAV", "KICK.WAV", "KICK.WAV.wav" },
        { "..", "..", "__.wav" },
        { "a\\b", "a\\b", "a_b.wav" },
        { "tab\tname", "tab\tname", "tab_name.wav" },
        { "../x.pt-snd", "../x.pt-snd", ".._x.ptpst" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sourceName);
        const Locurl source (5, "/samples", row.sourceName, false, 10);
        const Locurl destination (1, "/home/u/out", row.destinationName, false, 0);
        EXPECT_EQ (machineToComputerFileName (source, destination), row.fileName);
    }
}

TEST (CopyJobPaths, LocalNamesNeverLeaveTheFolder)
{
    EXPECT_EQ (localNameFromDevice ("kick"), "kick");
    EXPECT_EQ (localNameFromDevice (""), "");
    // A name of dots alone could mean this folder or the one above, so each dot becomes "_".
    EXPECT_EQ (localNameFromDevice ("."), "_");
    EXPECT_EQ (localNameFromDevice (".."), "__");
    EXPECT_EQ (localNameFromDevice ("..."), "___");
    EXPECT_EQ (localNameFromDevice ("a/b"), "a_b");
    // Control characters are replaced one for one: 0x7f in front and the newline at the end.
    EXPECT_EQ (localNameFromDevice (juce::String::charToString (0x7f) + "x\n"), "_x_");
    // Empty parts are dropped, so leading, double and trailing slashes vanish and the result is
    // relative.
    EXPECT_EQ (localRelativePathFromDevice ("/drums//kicks/"), "drums/kicks");
    // Each part is cleaned by itself: ".." gives "__" and "." gives "_". A backslash does not
    // separate parts, so "x\y" stays one part as "x_y".
    EXPECT_EQ (localRelativePathFromDevice ("../../etc/./x\\y"), "__/__/etc/_/x_y");
}

// When the folder's last name equals the first part of the device path, that part is not repeated.
TEST (CopyJobPaths, MergeDevicePath)
{
    struct Row
    {
        const char* folder;
        const char* devicePart;
        const char* remainder;
    };
    // ".../Backup/drums" with "drums/kicks" leaves "/kicks", its slash included. "Drums" differs
    // in case and so does not count as the same folder, which leaves the whole device part.
    const Row rows[] = {
        { "/home/u/Backup", "drums/kicks", "drums/kicks" },
        { "/home/u/Backup/drums", "drums/kicks", "/kicks" },
        { "/home/u/Backup/Drums", "drums/kicks", "drums/kicks" },
        // A folder that ends in both components: only the first is tried, so something is left to create.
        { "/home/u/Backup/drums/kicks", "drums/kicks", "drums/kicks" },
        { "/home/u/Backup/kicks", "kicks", "" },
        { "/home/u/Backup", "", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.folder) + " + " + row.devicePart);
        // The folder comes back unchanged in every row; only the remainder varies.
        const auto [folder, remainder] = mergeDevicePath (row.folder, row.devicePart);
        EXPECT_EQ (folder, row.folder);
        EXPECT_EQ (remainder, row.remainder);
    }
}

// The empty-folder job's folders for the three examples, a destination that is not a folder and a
// destination that ends in the whole device path.
TEST (CopyJobPaths, EmptyFolderJobCreatesTheFoldersOfTheExamples)
{
    ScratchFolder scratch;
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (5, sim);
    for (auto name : { "Backup", "Backup/drums", "Backup/Drums", "Backup2/drums/kicks" })
        ASSERT_TRUE ((scratch / name).createDirectory());

    struct Row
    {
        const char* destination;
        const char* created;
    };
    // A destination that does not exist, "Backup/not-there", gives way to the folder above it.
    // "Backup2/drums/kicks" ends in "kicks" and not in "drums", so the whole device path is
    // created once more below it.
    const Row rows[] = {
        { "Backup", "Backup/drums/kicks" },
        { "Backup/drums", "Backup/drums/kicks" },
        { "Backup/Drums", "Backup/Drums/drums/kicks" },
        { "Backup/not-there", "Backup/drums/kicks" },
        { "Backup2/drums/kicks", "Backup2/drums/kicks/drums/kicks" },
    };
    // Three of the rows create "Backup/drums/kicks" and the job refuses a folder that exists, so
    // it is removed before each row.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.destination);
        (scratch / "Backup/drums/kicks").deleteRecursively();
        const auto task = std::make_shared<FerrinTask> (FerrinTaskType::emptyFolder, Locurl (5, "/drums", "kicks", true, 0),
                                                        Locurl::fromString ((scratch / row.destination).getFullPathName()), 0, false, false);
        MachineToComputerEmptyFolderFerrinJob job (task, registry);
        ferrin::testing::JobRunner runner;
        ASSERT_TRUE (runner.run (job));
        EXPECT_EQ (task->status, FerrinTaskStatus::done) << task->getMessage();
        EXPECT_EQ (job.getDestinationPath(), (scratch / row.created).getFullPathName());
        EXPECT_TRUE ((scratch / row.created).isDirectory());
        EXPECT_EQ (task->getMessage(), "Created empty folder at: " + (scratch / row.created).getFullPathName());
    }
}

TEST (CopyJobPaths, EmptyFolderJobRefusesAnExistingFolderAndKeepsDeviceNamesInside)
{
    ScratchFolder scratch;
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (5, sim);
    ASSERT_TRUE ((scratch / "out/drums/kicks").createDirectory());

    // The job ends with the lambda, so its destination path is copied into the pair. The run is
    // checked with EXPECT because an ASSERT cannot leave a function that returns a value.
    const auto run = [&] (const Locurl& source) {
        auto task = std::make_shared<FerrinTask> (FerrinTaskType::emptyFolder, source, Locurl::fromFile (scratch / "out"), 0, false, false);
        MachineToComputerEmptyFolderFerrinJob job (task, registry);
        ferrin::testing::JobRunner runner;
        EXPECT_TRUE (runner.run (job));
        return std::make_pair (task, job.getDestinationPath());
    };

    const auto [existing, existingPath] = run (Locurl (5, "/drums", "kicks", true, 0));
    EXPECT_EQ (existing->status, FerrinTaskStatus::failed);
    EXPECT_EQ (existing->getMessage(), "File already exists at: " + (scratch / "out/drums/kicks").getFullPathName().quoted());

    // Three parts climb upwards, two in the folder and one in the name. Each becomes "__", so the
    // new folders lie inside "out".
    const auto [climbing, climbingPath] = run (Locurl (5, "/../..", "..", true, 0));
    EXPECT_EQ (climbing->status, FerrinTaskStatus::done);
    EXPECT_EQ (climbingPath, (scratch / "out/__/__/__").getFullPathName());

    // A source that is not a folder gives this job nothing to create: it ends as done, with no
    // message.
    const auto [file, filePath] = run (Locurl (5, "/drums", "kick.wav", false, 10));
    EXPECT_EQ (file->status, FerrinTaskStatus::done);
    EXPECT_EQ (file->getMessage(), "");
    EXPECT_FALSE ((scratch / "out/drums/kick.wav").exists());

    // No device is registered under 6, so the lookup fails.
    const auto [gone, gonePath] = run (Locurl (6, "/drums", "kicks", true, 0));
    EXPECT_EQ (gone->getMessage(), "Couldn't connect to device");
}

// A device name is a name on the computer too: "~" leads to no home folder, and "-" and leading
// dots stay as they are.
TEST (CopyJobPaths, DeviceNamesAreTakenLiterallyOnTheComputer)
{
    ScratchFolder scratch;
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (5, sim);
    const auto out = scratch / "out";
    ASSERT_TRUE (out.createDirectory());
    // The file of that name in `out`, built without juce::File::getChildFile.
    const auto inOut = [&] (const juce::String& name) { return juce::File (out.getFullPathName() + "/" + name); };

    const char* names[] = { "~home", "~root", "~", "-", "-rf", ".hidden", "..x" };
    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const juce::String deviceName (name);
        // The simulated device needs a real sample under the name, as the job reads and converts
        // it.
        ASSERT_TRUE (sim.putSampleFile ("/samples/" + deviceName.toStdString(), backup_fixtures::deviceSampleBytes (100, false, 0, 0, 0, 1)));
        const auto task = std::make_shared<FerrinTask> (FerrinTaskType::copy, Locurl (5, "/samples", deviceName, false, 0),
                                                        Locurl (1, out.getFullPathName(), deviceName, false, 0), 0, false, false);
        MachineToComputerCopyFerrinJob job (task, registry);
        ferrin::testing::JobRunner runner;
        ASSERT_TRUE (runner.run (job));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
        EXPECT_TRUE (inOut (deviceName + ".wav").existsAsFile());
    }

    // A device folder whose name starts with "~" becomes a folder of that name.
    const auto task = std::make_shared<FerrinTask> (FerrinTaskType::emptyFolder, Locurl (5, "/", "~kit", true, 0), Locurl::fromFile (out), 0,
                                                    false, false);
    MachineToComputerEmptyFolderFerrinJob job (task, registry);
    ferrin::testing::JobRunner runner;
    ASSERT_TRUE (runner.run (job));
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    EXPECT_TRUE (inOut ("~kit").isDirectory());

    // One file per name plus the "~kit" folder, eight entries in all: no name overwrote another
    // and nothing extra was left.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), static_cast<int> (std::size (names)) + 1);
    // The "./" keeps getChildFile from reading the "~" as a home folder, so this looks for a stray
    // file in the working directory itself.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("./~home.wav").exists());
}
} // namespace
