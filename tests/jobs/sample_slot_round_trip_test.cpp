// Sample slots through the whole stack: the facade's download (computer file into a slot) and
// upload (slot saved to the computer), the manager, the registry and the simulator on virtual MIDI
// ports.

#include <gtest/gtest.h>

#include "jobs/device_payload.h"
#include "jobs/read_mono_resampled.h"
#include "jobs/sample_block.h"
#include "sample_slot_fixture.h"
#include "testing/audio_fixtures.h"
#include "testing/job_runner.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace sample_slots
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Drives the jobs through the facade and the task manager, unlike the shared slot fixture, which
// runs a job directly. Each request to the facade has to be followed by one call of queued(),
// which picks out the new task; ended() then pumps messages until it finishes. Directions are
// named from the device's side: download writes a slot, upload saves one.
struct SampleSlotRoundTrip : ::testing::Test
{
    SampleSlotRoundTrip()
    {
        stack.sim.addDataFolder ("/samples");
        for (int slot = 0; slot < 4; ++slot)
            stack.sim.setSlot ("/samples", slot, {});
        device = stack.connectSimulator();
        // A plain expectation, because the asserting macros return from the function and cannot be
        // used in a constructor.
        EXPECT_NE (device, 0);
        saved.createDirectory();
    }

    juce::File wav (const juce::String& name, int channels, double rate, double seconds)
    {
        const auto frames = static_cast<int> (rate * seconds);
        // Each channel has its own pitch, 220 Hz and then 330 Hz, so a mix to mono differs from
        // either channel alone. Half of full scale keeps the audio clear of clamping.
        const auto audio = ferrin::testing::makeAudio (channels, frames, [&] (int c, int f) {
            return static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * f / rate));
        });
        const auto file = scratch / name;
        EXPECT_TRUE (ferrin::testing::writeWavFile (file, audio, rate));
        return file;
    }

    // The payload the job must build for the file, made here from the same routines.
    static Bytes payloadOf (const juce::File& file, const juce::String& name)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // The comparison holds only while the job reads with the same arguments, a rate of 48000
        // and a limit of five seconds.
        return buildDevicePayload (encodeSampleBlock (name, readMonoResampled (*reader, 48000.0, 5.0)));
    }

    // Queues through the facade and waits for the task's end.
    std::shared_ptr<FerrinTask> put (const juce::File& file, int slot)
    {
        // Returns after the task has ended, in success or failure. Tests that interfere midway
        // call the facade and queued() themselves.
        stack.api->download (device, "/samples/" + std::to_string (slot), file.getFullPathName().toStdString());
        return ended (queued());
    }

    std::shared_ptr<FerrinTask> save (int slot)
    {
        stack.api->upload (device, "/samples/" + std::to_string (slot), saved.getFullPathName().toStdString(), false);
        return ended (queued());
    }

    // Waits until the manager lists one task more than before and returns the first one not handed
    // out yet, or null if there is none. The running count works because ended and cancelled tasks
    // stay listed; a test that cleared the list would have to adjust it.
    std::shared_ptr<FerrinTask> queued()
    {
        ++expectedTasks;
        EXPECT_TRUE (pumpUntil ([&] { return static_cast<int> (stack.manager().getTasks().size()) == expectedTasks; }));
        for (const auto& t : stack.manager().getTasks())
            if (std::find (seen.begin(), seen.end(), t) == seen.end())
            {
                seen.push_back (t);
                return t;
            }
        return {};
    }

    static std::shared_ptr<FerrinTask> ended (std::shared_ptr<FerrinTask> task)
    {
        // Failed compares greater than done, so this covers both ways to end. Messages posted by
        // then are delivered before returning, so that the checks see their effects.
        EXPECT_TRUE (pumpUntil ([&] { return task->status.load() >= FerrinTaskStatus::done; }));
        EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
        return task;
    }

    Bytes slotContent (int slot) const { return stack.sim.slot ("/samples/" + std::to_string (slot)).value_or (SimulatedSlot {}).content; }

    std::vector<int16_t> savedSamples (const juce::String& fileName) const { return sample_slots::readSavedWav (saved.getChildFile (fileName)).samples; }

    ScratchFolder scratch;
    // Initialised from the scratch folder, which must therefore be declared before it.
    juce::File saved = scratch / "saved";
    ferrin::testing::JobStack stack;
    int device = 0;
    int expectedTasks = 0;
    // Holding the tasks keeps them alive, so a new task can never reuse the address of an old one
    // and be taken for already seen.
    std::vector<std::shared_ptr<FerrinTask>> seen;
};
} // namespace

TEST_F (SampleSlotRoundTrip, AFileIntoASlotAndBackAsAWav)
{
    // Two channels at 44100 Hz make the job both mix down and resample: 22050 frames become the
    // 24000 samples expected below.
    const auto file = wav ("round trip.wav", 2, 44100.0, 0.5);
    const auto put1 = put (file, 1);
    EXPECT_EQ (put1->type, FerrinTaskType::sample);
    ASSERT_EQ (put1->status, FerrinTaskStatus::done) << put1->getMessage();
    const auto content = slotContent (1);
    EXPECT_EQ (content, payloadOf (file, "round trip"));

    // The facade passes no name for the slot, so the listed one can only come from the header of
    // the block.
    EXPECT_EQ (stack.sim.slot ("/samples/1")->name, "ROUND TRIP") << "named by the device from the block";
    const auto saving = save (1);
    ASSERT_EQ (saving->status, FerrinTaskStatus::done) << saving->getMessage();
    EXPECT_EQ (saving->getMessage(), "Saved as: ROUND TRIP");
    EXPECT_EQ (saving->getName(), "/samples/1 (ROUND TRIP)");
    // The slot holds the wrapped payload, so the wrapper comes off before the block is decoded.
    const auto block = decodeSampleBlock (parsePayload (content).data);
    ASSERT_TRUE (block.ok);
    EXPECT_EQ (block.samples.size(), 24000u);
    EXPECT_EQ (savedSamples ("ROUND TRIP.wav"), block.samples);
}

// A 16-bit file into a slot and back: every one of its 72,000 samples comes back as it was (the full
// scale included), and the slot is listed under the file's name as the device keeps it, which the
// saved file then carries.
TEST_F (SampleSlotRoundTrip, A16BitFileComesBackBitExactUnderItsName)
{
    std::vector<int16_t> original (72000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<int16_t> (std::lrint (32767.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (i) / 48000.0)));
    // The sine is scaled by 32767 and never reaches -32768, so both ends of the range are planted
    // by hand.
    original[1] = -32768;
    original[2] = 32767;
    // Written as integers: the framework's writer of float buffers misses some 16-bit values.
    const auto file = scratch / "Sine 440.wav";
    {
        std::vector<int> ints;
        // The writer takes 32-bit integers with the sample in the upper half. Multiplying by 65536
        // moves it there without shifting a negative number, and -32768 * 65536 is exactly the
        // smallest int.
        for (const auto v : original)
            ints.push_back (static_cast<int> (v) * 65536);
        // The writer expects the channel list to end with a null pointer.
        const int* channels[] = { ints.data(), nullptr };
        juce::WavAudioFormat wav;
        // The writer owns the stream, and its destruction at the end of this scope completes the
        // file. It has to be gone before the file is read back below.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->write (channels, static_cast<int> (ints.size())));
    }
    // Checks the source file first, so that a difference at the end can only come from the trip
    // through the slot.
    ASSERT_EQ (sample_slots::readSavedWav (file).samples, original);

    const auto putting = put (file, 1);
    ASSERT_EQ (putting->status, FerrinTaskStatus::done) << putting->getMessage();
    EXPECT_EQ (stack.sim.slot ("/samples/1")->name, "SINE 440");

    const auto saving = save (1);
    ASSERT_EQ (saving->status, FerrinTaskStatus::done) << saving->getMessage();
    EXPECT_EQ (saving->getMessage(), "Saved as: SINE 440");
    const auto back = savedSamples ("SINE 440.wav");
    ASSERT_EQ (back.size(), original.size());
    size_t differing = 0;
    for (size_t i = 0; i < original.size(); ++i)
        differing += back[i] != original[i] ? 1 : 0;
    EXPECT_EQ (differing, 0u);
}

TEST_F (SampleSlotRoundTrip, InputRatesGiveExactlyTheOutputLength)
{
    // The expected length is the duration times 48000, whatever the input rate: 0.25 s gives 12000
    // and 0.1 s gives 4800. The cases cover raising the rate, halving it and leaving it alone.
    const std::tuple<juce::String, int, double, double, size_t> cases[] = {
        { "a.wav", 1, 44100.0, 0.25, 12000 },
        { "b.wav", 2, 96000.0, 0.25, 12000 },
        { "c.wav", 1, 48000.0, 0.1, 4800 },
    };
    // A filled slot is refused, so each case needs its own; the three cases use slots 1 to 3 of
    // the four that the fixture creates.
    int slot = 1;
    for (const auto& [name, channels, rate, seconds, samples] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = wav (name, channels, rate, seconds);
        ASSERT_EQ (put (file, slot)->status, FerrinTaskStatus::done);
        const auto block = decodeSampleBlock (parsePayload (slotContent (slot)).data);
        ASSERT_TRUE (block.ok);
        EXPECT_EQ (block.samples.size(), samples);
        EXPECT_EQ (slotContent (slot), payloadOf (file, name.upToLastOccurrenceOf (".", false, false)));
        ++slot;
    }
}

// A recorder that stops without patching its header leaves RIFF and data sizes of 0xFFFFFFFF: its
// one second goes into the slot and comes back as one second (it went in as five, four of them
// silence read past the end of the file).
TEST_F (SampleSlotRoundTrip, AStreamingRecordersWavGoesInAndComesBackAsWhatItHolds)
{
    const auto written = wav ("take.wav", 2, 44100.0, 1.0);
    juce::MemoryBlock asWritten;
    ASSERT_TRUE (written.loadFileAsData (asWritten));
    // Only the declared sizes change; the audio stays the one second written above.
    const auto bytes = ferrin::testing::declareWavSizes (asWritten, 0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_TRUE (written.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto putting = put (written, 1);
    ASSERT_EQ (putting->status, FerrinTaskStatus::done) << putting->getMessage();
    const auto block = decodeSampleBlock (parsePayload (slotContent (1)).data);
    ASSERT_TRUE (block.ok);
    // One second at the output rate. Reading on to the five-second limit would give 240000.
    EXPECT_EQ (block.samples.size(), 48000u);

    const auto saving = save (1);
    ASSERT_EQ (saving->status, FerrinTaskStatus::done) << saving->getMessage();
    EXPECT_EQ (savedSamples ("TAKE.wav"), block.samples);
}

// Refused with the reason before the slot is written: an empty file, and files declaring rates of
// hundreds of megahertz (one filled a slot with silence after taking 2 GB).
TEST_F (SampleSlotRoundTrip, AudioThatCannotBeConvertedIsRefusedWithItsReason)
{
    // Files whose frames the readers cannot step through (one spun a job for ever) too.
    auto wavs = ferrin::testing::unconvertibleWavs();
    for (auto& notRead : ferrin::testing::wavsOfFramesNotRead())
        wavs.push_back (std::move (notRead));
    for (const auto& c : wavs)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Every file goes to the same slot, which works only because a refused one leaves it
        // empty.
        const auto task = put (file, 1);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), "Could not convert sample data: " + c.reason);
    }
    // Counted over all files: not one of them got as far as opening the slot for writing.
    EXPECT_EQ (stack.sim.requestCount (dataWriteOpen), 0);
    EXPECT_TRUE (slotContent (1).empty());
}

TEST_F (SampleSlotRoundTrip, AnOccupiedSlotIsRefusedWithNothingSent)
{
    // Three recognisable bytes are enough to show afterwards that the old content was left alone.
    stack.sim.setSlot ("/samples", 2, { "OLD", { 9, 9, 9 }, SimulatedSlot::readable | SimulatedSlot::writable, true });
    const auto task = put (wav ("new.wav", 1, 48000.0, 0.1), 2);
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Position already contains data. Refresh the listing and try again.");
    EXPECT_EQ (stack.sim.requestCount (dataWriteOpen), 0);
    EXPECT_EQ (slotContent (2), (Bytes { 9, 9, 9 }));
}

TEST_F (SampleSlotRoundTrip, CancelThroughTheQueueMidWriteAndMidRead)
{
    // Mid-write: the second chunk is held back, the task is cancelled while it travels.
    stack.sim.addFault (dataWritePartial, Fault::lateAnswer (400), 2);
    // Calls the facade directly, since put() would wait for the end and leave no chance to cancel.
    stack.api->download (device, "/samples/1", wav ("long.wav", 1, 48000.0, 1.0).getFullPathName().toStdString());
    auto writing = queued();
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (dataWritePartial) >= 2; }));
    // The first task of this test, so its index is 0.
    stack.api->removeTask (0);
    // Read after the cancel; the job may have sent one more chunk before noticing, which the limit
    // below allows.
    const auto chunksAtCancel = stack.sim.requestCount (dataWritePartial);
    ended (writing);
    EXPECT_EQ (writing->status, FerrinTaskStatus::failed);
    EXPECT_EQ (writing->getStatusText(), "Cancelled");
    EXPECT_LE (stack.sim.requestCount (dataWritePartial), chunksAtCancel + 1);
    EXPECT_EQ (stack.sim.requestCount (dataWriteOpen), 1);
    // The chunks that did arrive must not turn up as the slot's content.
    EXPECT_TRUE (slotContent (1).empty());

    // Mid-read of a slot that holds a second of audio.
    stack.sim.setSlot ("/samples", 2, { "LONG", buildDevicePayload (encodeSampleBlock ("LONG", std::vector<float> (48000, 0.1f))), SimulatedSlot::readable | SimulatedSlot::writable, true });
    stack.sim.addFault (dataReadPartial, Fault::lateAnswer (400), 2);
    stack.api->upload (device, "/samples/2", saved.getFullPathName().toStdString(), false);
    auto reading = queued();
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (dataReadPartial) >= 2; }));
    // The cancelled write is still in the list, so the position of this task is looked up.
    const auto index = static_cast<int> (std::find (stack.manager().getTasks().begin(), stack.manager().getTasks().end(), reading)
                                         - stack.manager().getTasks().begin());
    stack.api->removeTask (index);
    const auto readsAtCancel = stack.sim.requestCount (dataReadPartial);
    ended (reading);
    EXPECT_EQ (reading->getStatusText(), "Cancelled");
    EXPECT_LE (stack.sim.requestCount (dataReadPartial), readsAtCancel + 1);
    // Folders count too, so neither a partial file nor anything else may remain.
    EXPECT_EQ (saved.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (SampleSlotRoundTrip, DeviceUnpluggedMidWrite)
{
    // The slot is writable and explicitly not in use, the state that the last check expects to
    // find again.
    stack.sim.setSlot ("/samples", 1, { "", {}, SimulatedSlot::readable | SimulatedSlot::writable, false });
    stack.sim.addFault (dataWritePartial, Fault::lateAnswer (400), 2);
    stack.api->download (device, "/samples/1", wav ("long.wav", 1, 48000.0, 1.0).getFullPathName().toStdString());
    auto writing = queued();
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (dataWritePartial) >= 2; }));
    // The device falls silent and its ports vanish while the second chunk is still waiting for its
    // answer.
    stack.sim.setPresent (false);
    stack.unplug();
    ended (writing);
    EXPECT_EQ (writing->status, FerrinTaskStatus::failed);
    // Only the beginning is fixed; what follows depends on how the lost connection is noticed.
    EXPECT_TRUE (writing->getMessage().startsWith ("Couldn't write sample file: ")) << writing->getMessage();
    EXPECT_TRUE (slotContent (1).empty());
    // A partial write must not leave the slot marked as taken, or the next attempt would be
    // refused as occupied.
    EXPECT_FALSE (stack.sim.slot ("/samples/1")->inUse);
}

TEST_F (SampleSlotRoundTrip, DeviceUnpluggedMidRead)
{
    // A second of audio takes many chunks, so the read is still far from its end when the device
    // goes.
    stack.sim.setSlot ("/samples", 2, { "LONG", buildDevicePayload (encodeSampleBlock ("LONG", std::vector<float> (48000, 0.1f))), SimulatedSlot::readable | SimulatedSlot::writable, true });
    stack.sim.addFault (dataReadPartial, Fault::lateAnswer (400), 2);
    stack.api->upload (device, "/samples/2", saved.getFullPathName().toStdString(), false);
    auto reading = queued();
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (dataReadPartial) >= 2; }));
    stack.sim.setPresent (false);
    stack.unplug();
    ended (reading);
    EXPECT_EQ (reading->status, FerrinTaskStatus::failed);
    // Some reason has to be given, but its wording is left open here.
    EXPECT_FALSE (reading->getMessage().isEmpty());
    EXPECT_EQ (saved.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

} // namespace sample_slots
