/*
 * Runs backups from a simulated device to a scratch folder and checks the archive, the task's
 * status and message, and what is left on disk. A test calls start, fills the simulator, calls
 * connect and then run, which makes the job through createJob and returns when it has ended.
 * Archive then opens the result for inspection. Start replaces the simulator that the registry
 * refers to, so a test that goes round several times removes device 5 before the next start. The
 * later tests cover failures and awkward device paths, for which the scratch and temporary folders
 * have to end up clean.
 */
#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "device_api/sample_wav_file.h"
#include "jobs/backup_container.h"
#include "jobs/job_factory.h"
#include "jobs/machine_to_computer_backup_job.h"
#include "jobs/manifest_archive.h"
#include "jobs/safe_zip.h"
#include "scratch_folder.h"
#include "state/path_strings.h"
#include "testing/device_registry_stand_in.h"
#include "testing/file_size_limit.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/read_only_folder.h"
#include "testing/task_listener_log.h"

using namespace backup_fixtures;
using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::TaskCall;
using norvane::cloud::model::Container;

namespace
{
constexpr uint8_t marlin = 12, osprey = 20, fennel = 10; // device ids of product types 14, 24 and 11

SimulatorConfig deviceWithId (uint8_t id)
{
    SimulatorConfig config;
    config.deviceId = id;
    return config;
}

// What a finished backup left on disk.
struct Archive
{
    explicit Archive (const juce::File& file) : zip (file)
    {
        if (zip.isOk())
        {
            manifest = readManifest (zip);
            container = norvane::cloud::model::parseContainer (manifest);
            for (int i = 0; i < zip.getNumEntries(); ++i)
                names.add (zip.getZipFile().getEntry (i)->filename);
        }
    }

    // A missing or unreadable entry is recorded as a failure, but the test goes on with whatever
    // bytes there are.
    std::vector<uint8_t> entry (const juce::String& name)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE (zip.readEntry (zip.getZipFile().getIndexOfFileName (name), bytes).wasOk()) << name;
        return bytes;
    }

    norvane::juce_tools::SafeZipArchive zip;
    juce::var manifest;
    Container container;
    juce::StringArray names;
};

// Members are destroyed in reverse order, so the registry, which was given the simulator, goes
// before it.
struct BackupJobTest : ::testing::Test
{
    void start (SimulatorConfig config = {})
    {
        // The earlier simulator is destroyed with its slots and samples; what a test still needs
        // from it has to be copied first.
        sim = std::make_unique<DeviceSimulator> (config);
        sim->addSampleFolder ("/samples");
    }

    void connect() { registry.addSimulatedDevice (5, *sim); }

    // Puts the sample files on the device and a slot that names them. Without metadata the
    // document is built from the samples; empty Bytes mean a document of zero length, not a
    // missing one. The slot number seeds the payload, so different slots differ in content.
    void putProject (int slot, const std::string& name, const std::vector<DeviceSample>& samples, std::optional<Bytes> metadata = std::nullopt)
    {
        putSamples (*sim, samples);
        sim->setSlot ("/projects", slot, SimulatedSlot { name, payloadOf (5000, slot), readWrite, true, metadata ? metadata : metadataNaming (samples) });
    }

    std::shared_ptr<FerrinTask> run (const juce::String& slotPath, bool multiple = false, Locurl destination = {})
    {
        // A default Locurl has location 0, which stands for "no destination given" here; the
        // scratch folder is used then.
        if (destination.location == 0)
            destination = Locurl::fromFile (scratch.folder);
        auto task = std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl (5, slotPath, "", true, 0), destination, 0, false, multiple);
        // Attached before the job is made, so that the log has the task's changes from the start.
        // It replaces the log of an earlier run.
        log = std::make_unique<ferrin::testing::TaskListenerLog> (task);
        auto job = createJob (task->type, task, registry);
        // createJob chooses by source and destination; this makes sure that device to folder gives
        // the backup job.
        EXPECT_NE (dynamic_cast<MachineToComputerBackupFerrinJob*> (job.get()), nullptr);
        EXPECT_TRUE (runner.run (*job));
        return task;
    }

    ScratchFolder scratch;
    std::unique_ptr<DeviceSimulator> sim;
    DeviceRegistryStandIn registry;
    ferrin::testing::JobRunner runner;
    std::unique_ptr<ferrin::testing::TaskListenerLog> log;
};
} // namespace

// Pins how a slot's name becomes a file name: characters unfit for files turn into "_", outer
// blanks go, and an empty name gives "untitled". With several backups at once a three-digit slot
// number comes first, so slot 5 gives "005 Five". The osprey device puts the bank letter before it
// ("A007"), fennel does not. The extension depends on the device and on project or sound.
TEST_F (BackupJobTest, ArchiveNames)
{
    const struct
    {
        uint8_t deviceId;
        const char* slotPath;
        const char* slotName;
        bool multiple;
        const char* displayName;
        const char* archive;
    } cases[] {
        { marlin, "/projects/5", "My/Song?", false, "/projects/5 (My_Song_)", "My_Song_.mrprj" },
        { marlin, "/projects/5/", "  Spaced  ", false, "/projects/5 (Spaced)", "Spaced.mrprj" },
        { marlin, "/projects/5", "Five", true, "/projects/5 (Five)", "005 Five.mrprj" },
        { marlin, "/projects/12", "Twelve", true, "/projects/12 (Twelve)", "012 Twelve.mrprj" },
        { osprey, "/soundbanks/A/7", "Bass", true, "/soundbanks/A/7 (Bass)", "A007 Bass.oysnd" },
        { osprey, "/soundbanks/A/7", "Bass", false, "/soundbanks/A/7 (Bass)", "Bass.oysnd" },
        { fennel, "/soundbanks/A/7", "Bass", true, "/soundbanks/A/7 (Bass)", "007 Bass.fnpst" },
        { marlin, "/projects/5", "", false, "/projects/5 ()", "untitled.mrprj" },
        { marlin, "/projects/5", "..", false, "/projects/5 (__)", "__.mrprj" },
        { marlin, "/projects/5", "~", false, "/projects/5 (~)", "~.mrprj" },
        { marlin, "/projects/5", "~root", false, "/projects/5 (~root)", "~root.mrprj" },
        { marlin, "/projects/5", "-", false, "/projects/5 (-)", "-.mrprj" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archive);
        start (deviceWithId (c.deviceId));
        // The simulator wants folder and slot number apart: "/soundbanks/A/7" splits into
        // "/soundbanks/A" and 7, and a trailing slash would spoil both. The job below gets the
        // path with its slash and has to cope by itself.
        const auto path = removeTrailingSlash (c.slotPath);
        sim->setSlot (path.upToLastOccurrenceOf ("/", false, false).toStdString(), path.getTrailingIntValue(),
                      SimulatedSlot { c.slotName, payloadOf (100, 1), readWrite, true });
        connect();

        const auto task = run (c.slotPath, c.multiple);
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
        EXPECT_EQ (task->getName(), c.displayName);
        EXPECT_EQ (filesBelow (scratch.folder), c.archive);
        // Built by hand: juce::File::getChildFile would read a leading "~" as a home folder.
        const juce::File saved (scratch.folder.getFullPathName() + "/" + c.archive);
        EXPECT_EQ (task->getMessage(), "Saved as: " + saved.getFullPathName());
        // The next round expects its own archive as the sole file in the folder.
        saved.deleteFile();
        // The next start destroys this simulator, so the registry has to let go of it first.
        registry.remove (5);
    }
}

TEST_F (BackupJobTest, AProjectWithSamplesIsSavedWholeAndTheProgressReachesOne)
{
    start (deviceWithId (marlin));
    const auto samples = threeSamples();
    // The extra members test the way into MetaInfo: the tags arrive as a list and the number 2 as
    // the text "2".
    putProject (5, "Song", samples, metadataNaming (samples, R"(, "sound_tags": ["dark", "deep"], "voice_type": 2)"));
    connect();

    const auto task = run ("/projects/5");
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();

    Archive archive (scratch / "Song.mrprj");
    ASSERT_TRUE (archive.zip.isOk());
    // The order is fixed: the manifest first, then the samples in the order the metadata names
    // them, and the payload last.
    EXPECT_EQ (archive.names.joinIntoString ("|"), "manifest.json|Samples/samples/drums/kick.wav|Samples/samples/drums/pad.wav|"
                                                   "Samples/samples/drums/hat.wav|Song");
    // The payload is stored byte for byte as the slot holds it, without conversion.
    EXPECT_EQ (archive.entry ("Song"), sim->slot ("/projects/5")->content);
    ASSERT_TRUE (archive.container.Samples.has_value());
    ASSERT_EQ (archive.container.Samples->size(), 3u);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& written = (*archive.container.Samples)[i];
        // The entry name is "Samples" joined to the device path, whose leading slash serves as the
        // separator, plus ".wav".
        EXPECT_EQ (written.FileName, "Samples" + samples[i].path + ".wav");
        // Hash and size describe the file on the device, not the WAV stored in the archive.
        EXPECT_EQ (written.Hash, std::to_string (samples[i].hash()));
        EXPECT_EQ (written.FileSize, samples[i].size());
    }
    EXPECT_EQ (archive.container.FileType, "Project");
    EXPECT_EQ (archive.container.Payload, "Song");
    EXPECT_EQ (archive.container.ProductType, std::vector<int> { 14 });
    EXPECT_EQ (archive.container.FirmwareVersion, "1.0.0");
    ASSERT_TRUE (archive.container.MetaInfo.has_value());
    EXPECT_EQ (archive.container.MetaInfo->Tags, (std::vector<std::string> { "dark", "deep" }));
    EXPECT_EQ (archive.container.MetaInfo->VoiceType, "2");

    // The WAV files carry the device's rate, channels and loop.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto pad = archive.entry ("Samples/samples/drums/pad.wav");
    // The false means that the stream does not copy the bytes, so "pad" has to outlive the reader;
    // it does, being declared before it.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (pad.data(), pad.size(), false)));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 9600);
    EXPECT_EQ (reader->metadataValues["Loop0Type"], "2");
    // The loop end is the index of the last frame: 9600 frames run from 0 to 9599.
    EXPECT_EQ (reader->metadataValues["Loop0End"], "9599");

    float last = 0.0f;
    for (const auto& e : log->entries())
        if (e.call == TaskCall::progressChanged && e.status == FerrinTaskStatus::inProgress)
        {
            // Progress must not fall while the job runs. The small margin allows for rounding in
            // float sums.
            EXPECT_GE (e.progress + 1e-6f, last);
            last = e.progress;
        }
    EXPECT_FLOAT_EQ (task->progress.load(), 1.0f);
    EXPECT_EQ (filesBelow (scratch.jobTemp), "");
    EXPECT_EQ (filesBelow (scratch.folder), "Song.mrprj");
}

// Each sample entry holds the bytes of the WAV file written the usual way from the device's audio,
// mono and stereo, made once: the sample's temporary file, changed after it was written, is not
// what the archive stores.
TEST_F (BackupJobTest, SampleEntriesHoldTheWavBytesMadeOnceNotTheFileReadBack)
{
    start (deviceWithId (marlin));
    const auto samples = threeSamples();
    putProject (5, "Song", samples);
    connect();
    // The observer is called on the simulator's requests, so between a sample's WAV being written
    // and the job's end it overwrites the file with text. An archive built by reading the file
    // back would contain that text.
    sim->setRequestObserver ([this] (uint8_t, const std::vector<uint8_t>&) {
        for (const auto& wav : scratch.jobTemp.findChildFiles (juce::File::findFiles, true, "*.wav", juce::File::FollowSymlinks::no))
            wav.replaceWithText ("changed after it was written");
    });

    const auto task = run ("/projects/5");
    // The observer refers to this fixture, so it is taken off once the run is over.
    sim->setRequestObserver ({});
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();

    Archive archive (scratch / "Song.mrprj");
    ASSERT_TRUE (archive.zip.isOk());
    for (const auto& sample : samples)
    {
        SCOPED_TRACE (sample.path);
        std::vector<int16_t> audio;
        bool stereo = false;
        int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
        ASSERT_TRUE (norvane::midi_rpc::decodeDeviceSample (sample.bytes, audio, stereo, frames, rate, loopType, loopStart, loopEnd).ok);
        const auto usual = scratch / "usual.wav";
        // The expected bytes come from the ordinary route: decode the device file, write a WAV,
        // read it back. The arguments differ in order from the decoder's, with the rate last here.
        ASSERT_TRUE (norvane::midi_rpc::writeSampleToTempWavFile (usual, audio, stereo, loopType, loopStart, loopEnd, rate).ok);
        juce::MemoryBlock expected;
        ASSERT_TRUE (usual.loadFileAsData (expected));
        // The same name serves for the next sample, so the reference file is removed at once.
        usual.deleteFile();

        const auto stored = archive.entry ("Samples" + juce::String (sample.path) + ".wav");
        EXPECT_EQ (stored, std::vector<uint8_t> (static_cast<const uint8_t*> (expected.getData()), static_cast<const uint8_t*> (expected.getData()) + expected.getSize()));
    }
    EXPECT_EQ (filesBelow (scratch.jobTemp), "");
}

// The sample's temporary file cannot be written (a full disk): the job fails with the writer's
// text and leaves nothing.
TEST_F (BackupJobTest, ASampleFileThatCannotBeWrittenFailsTheBackupWithItsText)
{
    start (deviceWithId (marlin));
    // The audio takes 192000 bytes (48000 frames, two channels, two bytes), well over the limit of
    // 65536 set below.
    const DeviceSample big { "/samples/drums/big", deviceSampleBytes (48000, true, 1, 0, 47999, 7) };
    putProject (5, "Song", { big });
    connect();

    std::shared_ptr<FerrinTask> task;
    {
        // The limit stands in for a full disk. The inner scope lifts it before the checks, so that
        // it applies to the run alone.
        ferrin::testing::ScopedFileSizeLimit full (64 * 1024);
        ASSERT_TRUE (full.isActive());
        task = run ("/projects/5");
    }
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    // The failing file is the temporary one, so the message names its path below the job's
    // temporary folder and not the archive.
    EXPECT_EQ (task->getMessage(), scratch.jobTemp.getChildFile ("TempSamples/samples/drums/big.wav").getFullPathName().quoted() + " could not be written: the file is larger than the drive takes (File too large)");
    EXPECT_EQ (filesBelow (scratch.folder), "");
    EXPECT_EQ (filesBelow (scratch.jobTemp), "");
}

// Metadata that is missing, broken or of the wrong shape must not fail the backup: the archive
// then holds just manifest and payload. The first case leaves the metadata to putProject and so
// keeps its samples.
TEST_F (BackupJobTest, FirmwareVersionAndMetadataVariants)
{
    const struct
    {
        const char* what;
        std::string osVersion;
        std::optional<Bytes> metadata;
        const char* firmware;
        bool samplesKey;
    } cases[] {
        { "dev build", "DEV BUILD", std::nullopt, "DEV BUILD sim", true },
        { "no metadata", "1.0.0", Bytes {}, "1.0.0", false },
        { "metadata not JSON", "1.0.0", bytesOf ("{\"sample_references\": [{\"hash\": "), "1.0.0", false },
        { "metadata not an object", "1.0.0", bytesOf ("[1, 2]"), "1.0.0", false },
        { "no references", "1.0.0", bytesOf ("{\"metaversion\": \"1\"}"), "1.0.0", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto config = deviceWithId (marlin);
        config.osVersion = c.osVersion;
        start (config);
        const auto samples = threeSamples();
        putProject (5, "Song", samples, c.metadata);
        // To putProject a nullopt means "build the document", so it cannot ask for none. Empty
        // Bytes mark that case in the table, and the metadata is then taken out of a copy of the
        // slot, which is put back.
        if (c.metadata && c.metadata->empty())
        {
            auto slot = *sim->slot ("/projects/5");
            slot.metadata.reset();
            sim->setSlot ("/projects", 5, slot);
        }
        connect();

        const auto task = run ("/projects/5");
        ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
        Archive archive (scratch / "Song.mrprj");
        EXPECT_EQ (archive.container.FirmwareVersion, c.firmware);
        EXPECT_EQ (archive.container.Samples.has_value(), c.samplesKey);
        // The key itself has to be missing. An empty list would also read back as a present but
        // empty optional.
        EXPECT_EQ (archive.manifest.hasProperty ("Samples"), c.samplesKey);
        // 5 is the manifest, three samples and the payload; 2 is the manifest and the payload.
        EXPECT_EQ (archive.names.size(), c.samplesKey ? 5 : 2);
        (scratch / "Song.mrprj").deleteFile();
        registry.remove (5);
    }
}

TEST_F (BackupJobTest, ASampleTheDeviceNoLongerHasIsLeftOut)
{
    start (deviceWithId (marlin));
    auto samples = threeSamples();
    putProject (5, "Song", samples);
    const auto gone = samples[1];
    // A copy, because the start below destroys the simulator that holds the original. The slot's
    // metadata still names three samples, while the second simulator gets two of them.
    auto slot = *sim->slot ("/projects/5");
    samples.erase (samples.begin() + 1);
    start (deviceWithId (marlin));
    putSamples (*sim, samples);
    sim->setSlot ("/projects", 5, slot);
    connect();

    ferrin::testing::ScopedLogCapture capture;
    const auto task = run ("/projects/5");
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    Archive archive (scratch / "Song.mrprj");
    EXPECT_EQ (archive.names.joinIntoString ("|"), "manifest.json|Samples/samples/drums/kick.wav|Samples/samples/drums/hat.wav|Song");
    EXPECT_EQ (archive.container.Samples->size(), 2u);
    // The log names the sample by hash and size, since that is what the metadata gives; a path is
    // known for samples that are found.
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Could not find sample with hash " + std::to_string (gone.hash()) + " and size " + std::to_string (gone.size()) + ". Skipping."));
    // Done, as the archive holds all there is, but the row says what it lacks.
    EXPECT_EQ (task->getMessage(), "Saved as: " + (scratch / "Song.mrprj").getFullPathName() + ". 1 sample is left out, the device no longer has it (hash " + juce::String (gone.hash()) + ", size " + juce::String (gone.size()) + ")");
}

TEST_F (BackupJobTest, ABackupPastWhatAnArchiveHoldsIsRefusedBeforeAnySampleIsRead)
{
    // The metadata states the sizes; the device need not hold 4 GB for the job to know.
    start (deviceWithId (marlin));
    std::string json = R"({"sample_references": [)";
    // Three sizes of 1500000000 add up to 4500000000 bytes, past the limit of 4294967296, though a
    // single one is far below it. Divided by 1024 three times this is 4.19, which the message
    // rounds to 4.2 GB.
    for (int i = 0; i < 3; ++i)
        json += (i == 0 ? "" : ", ") + std::string (R"({"hash": )") + std::to_string (1000 + i) + R"(, "size": 1500000000})";
    json += "]}";
    sim->setSlot ("/projects", 5, SimulatedSlot { "Song", payloadOf (5000, 5), readWrite, true, bytesOf (json) });
    connect();

    const auto task = run ("/projects/5");
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "This backup holds 4.2 GB, more than the 4 GB a backup archive can hold");
    EXPECT_EQ (sim->requestCount (0x23), 0) << "no sample looked up";
    EXPECT_EQ (sim->requestCount (0x30), 0) << "no sample read";
    EXPECT_EQ (sim->requestCount (0x54), 1) << "the metadata alone read, not the payload";
    EXPECT_EQ (filesBelow (scratch.folder), "");
}

TEST_F (BackupJobTest, ASampleThatNeverVerifiesFailsTheBackupAndLeavesNothing)
{
    // "k*ck" and "k?ck" both read as "k?ck": the listing's first match is the other file, whose
    // hash differs from the one the lookup gave.
    start (deviceWithId (marlin));
    // 100 frames against 200 below, so both size and hash differ and the mix-up is noticed
    // whichever is compared.
    const DeviceSample other { "/samples/k*ck", deviceSampleBytes (100, false, 0, 0, 0, 4) };
    const DeviceSample wanted { "/samples/k?ck", deviceSampleBytes (200, false, 0, 0, 0, 5) };
    // The other file is put on the device but not named by the slot; the metadata built by
    // putProject refers to the wanted sample alone.
    putSamples (*sim, { other });
    putProject (5, "Song", { wanted });
    connect();

    ferrin::testing::ScopedLogCapture capture;
    const auto task = run ("/projects/5");
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    // The text ends in a blank, which is part of the comparison.
    EXPECT_EQ (task->getMessage(), "Could not verify sample integrity after 3 retries. Aborting. ");
    // The counter in the log starts at 1 and ends at 3, which matches the three reads counted
    // below.
    EXPECT_EQ (capture.count ("Wrong hash and size of file: /samples/k?ck, retries: 1"), 1);
    EXPECT_EQ (capture.count ("Wrong hash and size of file: /samples/k?ck, retries: 3"), 1);
    EXPECT_EQ (sim->requestCount (0x30), 3) << "three reads of the sample";
    EXPECT_EQ (filesBelow (scratch.folder), "");
}

TEST_F (BackupJobTest, AnUnwritableDestinationFailsNamingTheFileAndTheCauseAndLeavesNothing)
{
    start (deviceWithId (marlin));
    // Larger than the payload file's buffer, so that a full disk shows on the first write.
    sim->setSlot ("/projects", 5, SimulatedSlot { "Song", payloadOf (40000, 5), readWrite, true, {} });
    connect();
    // A plain file where a folder should be: nothing can be created below it.
    const auto blocker = scratch / "not a folder";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ferrin::testing::ReadOnlyFolder locked (scratch / "locked");
    // Some users, such as root, can write in spite of the permissions. The case would then prove
    // nothing, so the test stops here.
    ASSERT_TRUE (locked.isActive());
    const auto lockedPath = locked.getFolder().getFullPathName();

    const struct
    {
        const char* what;
        juce::File destination;
        // Just the start of the message is compared, as the system's own wording of the cause
        // comes after it. The length check below makes sure that something does follow.
        juce::String message;
        uint64_t diskRoom = 0; // a disk full at this many bytes; 0: room enough
    } cases[] {
        { "a file in the folder's place", blocker.getChildFile ("inside"),
          "Could not open file stream. " + blocker.getChildFile ("inside/Song").getFullPathName().quoted() + " could not be written: the folder "
              + blocker.getChildFile ("inside").getFullPathName().quoted() + " does not exist" },
        { "a read-only folder", locked.getFolder(),
          "Could not open file stream. " + (lockedPath + "/Song").quoted() + " could not be written: the folder " + lockedPath.quoted() + " is read-only (" },
        { "a full disk", scratch / "full", "Failed to write on disk. " + (scratch / "full/Song").getFullPathName().quoted() + " could not be written: ",
          4096 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::shared_ptr<FerrinTask> task;
        {
            // Optional, so that the limit exists for the full disk case alone; it ends with this
            // scope, before the checks.
            std::optional<ferrin::testing::ScopedFileSizeLimit> full;
            if (c.diskRoom > 0)
                full.emplace (c.diskRoom);
            task = run ("/projects/5", false, Locurl::fromFile (c.destination));
        }
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_TRUE (task->getMessage().startsWith (c.message)) << task->getMessage();
        EXPECT_GT (task->getMessage().length(), c.message.length()) << "the cause follows";
        // The blocker and the locked folder belong to the test and remain, so the check looks for
        // a path with "Song" in it instead of an empty folder.
        EXPECT_EQ (filesBelow (scratch.folder).find ("Song"), std::string::npos) << filesBelow (scratch.folder);
    }
}

TEST_F (BackupJobTest, DevicePathsWithParentPartsStayInsideTheTemporaryFolderAndTheArchive)
{
    start (deviceWithId (marlin));
    // Joined unchanged to a folder, the two parent parts would climb out of it. They are replaced
    // by "__", which keeps the depth of the path and gives a name that stays inside.
    const DeviceSample climber { "/samples/../../escaped/kick", deviceSampleBytes (300, false, 0, 0, 0, 6) };
    putProject (5, "Song", { climber });
    connect();

    const auto task = run ("/projects/5");
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    Archive archive (scratch / "Song.mrprj");
    EXPECT_EQ (archive.names.joinIntoString ("|"), "manifest.json|Samples/samples/__/__/escaped/kick.wav|Song");
    EXPECT_EQ ((*archive.container.Samples)[0].FileName, "Samples/samples/__/__/escaped/kick.wav");
    // An empty reason means the name is accepted, so the archive made here can also be opened for
    // a restore.
    for (const auto& name : archive.names)
        EXPECT_EQ (norvane::juce_tools::refusedEntryNameReason (name), "") << name;
    EXPECT_FALSE (scratch.folder.getSiblingFile ("escaped").exists());
    EXPECT_FALSE (scratch.folder.getChildFile ("escaped").exists());
    EXPECT_EQ (filesBelow (scratch.folder), "Song.mrprj");
}

TEST_F (BackupJobTest, DeviceFoldersStartingWithATildeStayInsideTheTemporaryFolder)
{
    // "~root" read as a home folder would put the sample into another user's home.
    start (deviceWithId (marlin));
    const DeviceSample tilde { "/~root/kick", deviceSampleBytes (300, false, 0, 0, 0, 6) };
    putProject (5, "Song", { tilde });
    connect();

    const auto task = run ("/projects/5");
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    Archive archive (scratch / "Song.mrprj");
    // The tilde is kept: behind "Samples/" it no longer starts the path and has no special
    // meaning.
    EXPECT_EQ (archive.names.joinIntoString ("|"), "manifest.json|Samples/~root/kick.wav|Song");
    EXPECT_EQ (filesBelow (scratch.folder), "Song.mrprj");
    // The "./" in front keeps JUCE from reading "~root" as a home folder, which would make this
    // check look in the wrong place.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("./~root").exists());
}

TEST_F (BackupJobTest, ASampleNamedTwiceIsStoredOnce)
{
    // Two entries of one name would make the archive one that the restore refuses.
    start (deviceWithId (marlin));
    const auto samples = threeSamples();
    // The first sample is named twice and the second not at all, so two entries are expected, in
    // the order of first mention.
    putProject (5, "Song", samples, metadataNaming ({ samples[0], samples[2], samples[0] }));
    connect();

    const auto task = run ("/projects/5");
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    Archive archive (scratch / "Song.mrprj");
    ASSERT_TRUE (archive.zip.isOk()) << archive.zip.getStatus().getErrorMessage();
    EXPECT_EQ (archive.names.joinIntoString ("|"), "manifest.json|Samples/samples/drums/kick.wav|Samples/samples/drums/hat.wav|Song");
    // The manifest follows the entries: the repeated sample is listed once there as well.
    EXPECT_EQ (archive.container.Samples->size(), 2u);
}

// TMPDIR set by another tool to a folder that cannot be written: the backup goes through another
// temporary folder, and the log says which and why.
TEST_F (BackupJobTest, AnUnwritableTemporaryFolderIsPassedOverAndTheBackupIsDone)
{
    ferrin::testing::ReadOnlyFolder locked (scratch / "locked-tmp");
    if (! locked.isActive())
        GTEST_SKIP() << "this file system cannot make a folder nobody may write";
    start (deviceWithId (marlin));
    putProject (5, "Song", threeSamples());
    connect();

    const auto* previous = std::getenv ("TMPDIR");
    // The text is copied because setenv may make the pointer from getenv invalid. The nullopt
    // remembers that the variable was not set, so that it can be unset again and not left empty.
    const std::optional<std::string> kept = previous != nullptr ? std::optional<std::string> (previous) : std::nullopt;
    ::setenv ("TMPDIR", locked.getFolder().getFullPathName().toRawUTF8(), 1);
    removeJobTempFolder();
    // With no folder set, the next use has to choose one afresh and so meets the unwritable
    // TMPDIR. The fixture's own choice would hide it.
    setJobTempFolder ({});
    ferrin::testing::ScopedLogCapture lines;
    const auto task = run ("/projects/5");
    // Read while TMPDIR still names the locked folder and before the folder is removed, so that it
    // is the one the backup used.
    const auto used = jobTempFolder();
    if (kept)
        ::setenv ("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv ("TMPDIR");
    // The folder chosen for this run is removed before the setting goes back to the scratch one;
    // afterwards its path would no longer be known here.
    removeJobTempFolder();
    setJobTempFolder (scratch.jobTemp);

    // The checks come after the environment and folder are restored, so a failing one cannot leave
    // them changed for later tests.
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    EXPECT_TRUE (Archive (scratch / "Song.mrprj").zip.isOk());
    EXPECT_NE (used.getParentDirectory(), locked.getFolder());
    EXPECT_TRUE (lines.sink().anyContaining ("The temporary folder \"" + locked.getFolder().getFullPathName().toStdString() + "\" cannot be written"));
    EXPECT_TRUE (lines.sink().anyContaining ("the temporary files go to " + used.getFullPathName().toStdString() + " instead"));
}
