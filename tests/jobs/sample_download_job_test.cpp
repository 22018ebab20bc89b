/*
 * Runs the job that reads a slot of a simulated device and saves it to the computer as a WAV file.
 * A test usually fills a slot, schedules faults on the listing, open or read commands, runs the
 * job for a task and then checks the task's status, message, name and progress together with the
 * files in the destination folder. Faults have to be in place before the job starts. Tests that
 * act in the middle of a transfer start the job themselves and wait for a certain number of read
 * requests instead of running it to its end.
 */
#include "jobs/sample_download_job.h"
#include "sample_slot_fixture.h"
#include "testing/message_pump.h"
#include "testing/task_listener_log.h"

namespace sample_slots
{
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;

namespace
{
// Adds to the shared slot fixture the means to fill a slot with a payload; the base class supplies
// the simulator, registry, runner and destination folder, fresh for each test.
struct SampleDownloadJobTest : SampleSlotTest
{
    // Slot 1 holds the payload of a sample block of `samples`, listed under `name`.
    std::vector<int16_t> putSample (const std::string& name, const std::vector<float>& samples, int slot = 1)
    {
        // The name inside the block differs from the listed one on purpose: a test that sees the
        // listed name knows that it came from the listing. The result is the decoded block, that
        // is, the samples after rounding to 16 bits, which is what the saved file has to match.
        const auto block = encodeSampleBlock ("ignored", samples);
        sim.setSlot ("/samples", slot, slotHolding (name, buildDevicePayload (block)));
        return decodeSampleBlock (block).samples;
    }

    void putRaw (const Bytes& block, int slot = 1) { sim.setSlot ("/samples", slot, slotHolding ("RAW", buildDevicePayload (block))); }

    static SavedWav readWav (const juce::File& file) { return readSavedWav (file); }
};
} // namespace

TEST_F (SampleDownloadJobTest, SavesTheSlotAsA16BitMonoWavOfTheBlocksSamples)
{
    const auto expected = putSample ("KICK", ramp (5000));
    // The whole payload counts, not just the audio: 64 + 2 * 5000 bytes of block and 43 around it
    // make 10107.
    const auto listedSize = static_cast<float> (slotContent (1).size());
    // The third chunk is answered late: the fraction after two is there to be seen meanwhile.
    sim.addFault (dataReadPartial, Fault::lateAnswer (1000), 3);
    const auto task = downloadTask();
    auto job = createJob (task->type, task, registry);
    runner.start (*job);
    // Once the third request has arrived, the answer is held back for a second, which leaves time
    // to read the progress before the job moves on.
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return sim.requestCount (dataReadPartial) >= 3; }));
    const auto midway = task->progress.load();
    ASSERT_TRUE (runner.waitForEnd (*job));

    // Bytes read over the slot's listed size.
    EXPECT_GT (midway, 0.0f);
    EXPECT_LT (midway, 1.0f);
    // Multiplying the fraction by the size must give back a whole number of bytes. The comparison
    // allows for float rounding, since n / 10107 * 10107 can miss n by a tiny amount.
    EXPECT_FLOAT_EQ (midway * listedSize, std::round (midway * listedSize));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getMessage(), "Saved as: KICK");
    EXPECT_EQ (task->getName(), "/samples/1 (KICK)");
    EXPECT_EQ (task->progress.load(), 1.0f);
    ASSERT_EQ (savedFiles(), juce::StringArray ("KICK.wav"));
    const auto wav = readWav (saved.getChildFile ("KICK.wav"));
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.channels, 1);
    EXPECT_EQ (wav.bits, 16);
    EXPECT_EQ (wav.samples, expected);
}

TEST_F (SampleDownloadJobTest, TheQueueShowsTheSlotAndSampleNameFromPrepareOn)
{
    putSample ("SNARE", ramp (10));
    // Only opening the slot is refused; the listing still answers. The name must therefore be set
    // before the open and survive the failure, and the device's own text becomes the message.
    sim.addFault (dataReadOpen, Fault::refusal ("Nope"));
    const auto task = downloadTask();
    run (task);
    EXPECT_EQ (task->getName(), "/samples/1 (SNARE)");
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Nope");
    EXPECT_TRUE (savedFiles().isEmpty());
}

TEST_F (SampleDownloadJobTest, SlotNamesBecomeHarmlessFileNames)
{
    // A slash, a question mark and a tab each become an underscore, and outer spaces are trimmed;
    // if nothing is left, the name is untitled. A name made only of dots has every dot replaced,
    // as it would mean a folder, but ../UP keeps its dots and loses just the slash.
    const std::pair<std::string, juce::String> cases[] = {
        { "kick/snare?", "kick_snare_.wav" },
        { "", "untitled.wav" },
        { "   ", "untitled.wav" },
        { "  PAD  ", "PAD.wav" },
        { ".", "_.wav" },
        { "..", "__.wav" },
        { "../UP", ".._UP.wav" },
        { "~ROOT", "~ROOT.wav" },
        { "A\tB", "A_B.wav" },
    };
    // Numbers the folders only; the device slot is 0 in every round. Two of the cases give
    // untitled.wav, and in a shared folder the second would be saved under a numbered name.
    int slot = 0;
    for (const auto& [name, file] : cases)
    {
        SCOPED_TRACE (name);
        const auto folder = scratch / ("names" + juce::String (slot));
        putSample (name, ramp (4), 0);
        const auto task = downloadTask (0, folder);
        run (task);
        EXPECT_EQ (task->status, FerrinTaskStatus::done);
        // Counts folders as well as files, so a slash in a name that created a subfolder would be
        // noticed.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        // Not getChildFile: it would take "~ROOT.wav" for a home folder.
        EXPECT_TRUE (juce::File (folder.getFullPathName() + "/" + file).existsAsFile());
        // The message shows the name without the four characters of .wav.
        EXPECT_EQ (task->getMessage(), "Saved as: " + file.dropLastCharacters (4));
        ++slot;
    }
}

TEST_F (SampleDownloadJobTest, SavingTwiceKeepsTheFirstFile)
{
    putSample ("LOOP", ramp (100));
    run (downloadTask());
    const auto first = saved.getChildFile ("LOOP.wav");
    juce::MemoryBlock before;
    ASSERT_TRUE (first.loadFileAsData (before));

    // A different length from the first 100 samples, so that overwriting the first file would
    // change its bytes.
    putSample ("LOOP", ramp (300));
    const auto again = downloadTask();
    run (again);
    // The file is mentioned because its name no longer matches the slot's; after a first save the
    // message has the name alone.
    EXPECT_EQ (again->getMessage(), "Saved as: LOOP (file LOOP(2).wav)");
    // The list is sorted by character code, and an opening bracket comes before a dot.
    EXPECT_EQ (savedFiles(), juce::StringArray ({ "LOOP(2).wav", "LOOP.wav" }));
    juce::MemoryBlock after;
    ASSERT_TRUE (first.loadFileAsData (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (readWav (saved.getChildFile ("LOOP(2).wav")).samples.size(), 300u);
}

TEST_F (SampleDownloadJobTest, ACountOfZeroGivesAWavWithoutSamples)
{
    putSample ("NONE", {});
    const auto task = downloadTask();
    run (task);
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    const auto wav = readWav (saved.getChildFile ("NONE.wav"));
    // The reader helper returns a rate of 0 when it cannot open the file, so this also proves that
    // a readable WAV exists; an empty sample list alone would not.
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_TRUE (wav.samples.empty());
}

TEST_F (SampleDownloadJobTest, BadContentLeavesNoFile)
{
    auto corrupted = buildDevicePayload (encodeSampleBlock ("X", ramp (10)));
    // The block starts at offset 31 of the payload, so this flips a bit in block byte 9, part of
    // the count. The expected message is about the checksum: the damage has to be found before the
    // count is used.
    corrupted[40] ^= 0x01;
    auto truncated = encodeSampleBlock ("X", ramp (10));
    // Shortened before it is wrapped, so the checksum is right for the 83 bytes and only the count
    // of 10, which needs 84, gives it away.
    truncated.pop_back();
    struct Case
    {
        const char* what;
        Bytes content;
        juce::String message;
    };
    // The checks run from the outside in: first the payload's checksum, then the magic of the
    // block, then its length. A bare block without the payload around it already fails the first.
    const Case cases[] = {
        { "a changed data byte", corrupted, "Payload has incorrect checksum." },
        { "not a payload", { 'S', 'A', 'M', 'P', 0, 0, 0, 0, 0, 0, 0, 0 }, "Payload has incorrect checksum." },
        { "not a sample block", buildDevicePayload (Bytes { 'S', 'N', 'D', '1' }), "Invalid sample header." },
        { "a block too short for its count", buildDevicePayload (Bytes { 'S', 'A', 'M', 'P', 0, 0 }), "Sample data is truncated." },
        { "one sample byte short", buildDevicePayload (truncated), "Sample data is truncated." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sim.setSlot ("/samples", 1, slotHolding ("BAD", c.content));
        const auto task = downloadTask();
        run (task);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
        EXPECT_TRUE (savedFiles().isEmpty());
    }
}

TEST_F (SampleDownloadJobTest, DevicesWithoutTheDataServicesAreRefused)
{
    ferrin::testing::DeviceSimulator noReads, noListing;
    // Starts from the simulator's default commands and takes out the given ones, so each device
    // lacks a single service and is otherwise complete.
    auto without = [] (std::initializer_list<uint8_t> ids) {
        auto commands = ferrin::testing::SimulatorConfig().supportedCommands;
        for (auto id : ids)
            commands.erase (std::remove (commands.begin(), commands.end(), id), commands.end());
        return commands;
    };
    noReads.setSupportedCommands (without ({ dataReadPartial }));
    noListing.setSupportedCommands (without ({ dataList }));
    registry.addSimulatedDevice (7, noReads, ferrin::testing::answeredCalls);
    registry.addSimulatedDevice (8, noListing, ferrin::testing::answeredCalls);

    // Index 9 was never registered, which stands for a device that is gone.
    const std::pair<int, juce::String> cases[] = {
        { 7, "Device does not support the backup service." },
        { 8, "Listing operation not supported by device." },
        { 9, "Couldn't connect to device" },
    };
    for (const auto& [device, message] : cases)
    {
        // Built by hand, because the fixture's helper always addresses device 5.
        const auto task = std::make_shared<FerrinTask> (FerrinTaskType::sample, slotPlace (1, device), Locurl::fromFile (saved), 0, false, false);
        run (task);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), message);
    }
    EXPECT_TRUE (savedFiles().isEmpty());
    // The two simulators are locals, while the registry belongs to the fixture and outlives them,
    // so their entries are removed before they are destroyed.
    registry.remove (7);
    registry.remove (8);
}

TEST_F (SampleDownloadJobTest, AnUnlistedSlotShowsTheFractionZero)
{
    // The listing gives no entry for slot 1 (refused once for the name, once for the size): the
    // expected size is 0, and the fraction stays 0 until the end rather than becoming NaN.
    putSample ("X", ramp (3000));
    sim.addFault (dataList, Fault::refusal(), 1, 2);
    const auto task = downloadTask();
    ferrin::testing::TaskListenerLog log (task);
    run (task);
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getName(), "/samples/1 (untitled)");
    // NaN equals nothing, so it would fail this check; 1 is allowed because the task ends with it.
    for (const auto& e : log.entries())
        if (e.call == ferrin::testing::TaskCall::progressChanged)
            EXPECT_TRUE (e.progress == 0.0f || e.progress == 1.0f) << e.progress;
}

TEST_F (SampleDownloadJobTest, BadChunkCrcsAreReadAgain)
{
    const auto expected = putSample ("CRC", ramp (5000));
    // Starts at the second read request and covers two, so a job that repeats the chunk at once
    // gets a bad answer twice in a row before a good one.
    sim.addFault (dataReadPartial, Fault::badCrc(), 2, 2);
    const auto task = downloadTask();
    run (task);
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (readWav (saved.getChildFile ("CRC.wav")).samples, expected);
}

TEST_F (SampleDownloadJobTest, CancelMidReadEndsWithinOneChunkAndSavesNothing)
{
    // 48000 samples make a payload of 96107 bytes, so plenty is left to read after the second
    // chunk and the job cannot finish before it sees the stop flag.
    putSample ("LONG", ramp (48000));
    sim.addFault (dataReadPartial, Fault::lateAnswer (300), 2);
    const auto task = downloadTask();
    auto job = createJob (task->type, task, registry);
    runner.start (*job);
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return sim.requestCount (dataReadPartial) >= 2; }));
    task->stop = true;
    // Taken after the flag is set. One more request may already be on its way at that moment,
    // hence the allowance of one below.
    const auto chunksAtStop = sim.requestCount (dataReadPartial);
    ASSERT_TRUE (runner.waitForEnd (*job));

    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Aborted");
    EXPECT_LE (sim.requestCount (dataReadPartial), chunksAtStop + 1);
    EXPECT_TRUE (savedFiles().isEmpty());
    // A cancelled read must still close the handle it opened on the device.
    EXPECT_TRUE (sim.openHandles().empty());
}

TEST_F (SampleDownloadJobTest, SilenceMidReadIsResentOrGivenUp)
{
    // One simulator is registered under two indexes that differ only in timing, so the same
    // silence leads to a repeat on device 6 and to giving up on device 7.
    ferrin::testing::DeviceSimulator resending;
    resending.addDataFolder ("/samples");
    const auto block = encodeSampleBlock ("x", ramp (5000));
    resending.setSlot ("/samples", 1, slotHolding ("QUIET", buildDevicePayload (block)));
    registry.addSimulatedDevice (6, resending, { 5, 300, 4 }); // a silent call is sent again after 300 ms
    registry.addSimulatedDevice (7, resending, ferrin::testing::unansweredCallGivesUp);

    resending.addFault (dataReadPartial, Fault::noAnswer(), 2);
    const auto recovered = std::make_shared<FerrinTask> (FerrinTaskType::sample, slotPlace (1, 6), Locurl::fromFile (saved), 0, false, false);
    // The fixture's helper normally creates the destination folder; these tasks are built without
    // it.
    saved.createDirectory();
    run (recovered);
    EXPECT_EQ (recovered->status, FerrinTaskStatus::done);
    EXPECT_EQ (readWav (saved.getChildFile ("QUIET.wav")).samples, decodeSampleBlock (block).samples);

    resending.addFault (dataReadPartial, Fault::noAnswer(), 2);
    const auto givenUp = std::make_shared<FerrinTask> (FerrinTaskType::sample, slotPlace (1, 7), Locurl::fromFile (saved), 0, false, false);
    run (givenUp);
    EXPECT_EQ (givenUp->status, FerrinTaskStatus::failed);
    EXPECT_FALSE (givenUp->getMessage().isEmpty());
    // Only the file of the first run is there. Had the second saved anything, a numbered QUIET
    // file would stand beside it.
    EXPECT_EQ (savedFiles(), juce::StringArray ("QUIET.wav"));
    registry.remove (6);
    registry.remove (7);
}

} // namespace sample_slots
