// The copy jobs through the manager against the device simulator on virtual MIDI ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "crafted_zip.h"
#include "device_api/device_sample_format.h"
#include "device_api/query_keys.h"
#include "jobs/backup_container.h"
#include "jobs/manifest_archive.h"
#include "jobs/private_temp_folder.h"
#include "jobs/safe_zip.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/device_request_lines.h"
#include "testing/file_size_limit.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"
#include "testing/read_only_folder.h"

using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;

namespace
{
// The simulator's faults and request counters are keyed by these command bytes. A test names one
// either to spoil its answers or to prove from a count of 0 that a job stopped before sending it.
constexpr uint8_t fileInfoCommand = 0x22;
using ferrin::testing::readDirCommand;
constexpr uint8_t openWriterCommand = 0x40;
constexpr uint8_t openRawWriterCommand = 0x43;
// The two chunk commands appear in neither of the file system lists below, so a device that loses
// one file system can still move chunks for the other.
constexpr uint8_t readChunkCommand = 0x36;
constexpr uint8_t writeChunkCommand = 0x46;

// Commands of one file system each. A test takes a list away from the full set to get a device
// that lacks that file system; taking both away leaves a device that can store no files at all.
const std::vector<uint8_t> sampleFileSystemCommands { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x40, 0x41 };
const std::vector<uint8_t> rawFileSystemCommands { 0x14, 0x15, 0x16, 0x24, 0x25, 0x26, 0x27, 0x33, 0x34, 0x43, 0x44 };

// Starts from everything the system sends and drops the given ids, so a simulated device differs
// from a complete one only in what the test names. The result has to reach the simulator before
// the connection is made, which is why tests use it inside the `setUp` of connect().
std::vector<uint8_t> commandsWithout (const std::vector<uint8_t>& removed)
{
    auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
    std::erase_if (ids, [&] (uint8_t id) { return std::find (removed.begin(), removed.end(), id) != removed.end(); });
    return ids;
}

// Each channel gets its own pitch: channel 0 advances 0.01 radians a frame, channel 1 advances
// 0.03. Swapped or repeated channels therefore change the samples. The peak of 0.5 keeps the
// signal clear of clipping.
juce::AudioBuffer<float> tone (int channels, int frames)
{
    return ferrin::testing::makeAudio (channels, frames, [] (int channel, int frame) {
        return 0.5f * std::sin (static_cast<float> (frame) * (0.01f + 0.02f * static_cast<float> (channel)));
    });
}

// Writes 16-bit audio in any of the framework's formats and returns false if the file or the
// writer cannot be made. The writer is destroyed on return, which completes the header, so the
// file is ready to read once this returns true.
bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // An output stream on an existing file starts at its end, so an old file would be kept in
    // front of the new audio.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    // The last quality option is taken for formats that offer a choice, such as Ogg Vorbis; a
    // format without options gets index 0.
    const int quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned> (audio.getNumChannels()), 16, {}, quality));
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once it has been created. Releasing earlier would leak the
    // stream when createWriterFor fails; not releasing would delete it twice.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Reads a WAV into interleaved 16-bit samples, frame by frame, the order in which the decoded
// device samples are compared with it. If no reader can be made the result is empty, and `stereo`
// and `rate` keep the values the caller gave them.
std::vector<int16_t> wavSamples (const juce::File& file, bool& stereo, int& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the raw stream, and the `true` has the stream deleted as well if the
    // file is not a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    stereo = reader->numChannels == 2;
    rate = static_cast<int> (reader->sampleRate);
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // A 16-bit sample is read as its value divided by 32768, so multiplying by 32768 restores the
    // integer exactly: -32768 becomes -1.0 and returns as -32768, and 32767 does not round up past
    // the range.
    std::vector<int16_t> samples;
    for (int frame = 0; frame < audio.getNumSamples(); ++frame)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            samples.push_back (static_cast<int16_t> (juce::roundToInt (audio.getSample (channel, frame) * 32768.0f)));
    return samples;
}

// Builds a zip in memory with the entries in the given order. The default time stamp is a
// constant, so two calls with the same entries give the same bytes; a test below takes the data
// from one call and the size from another.
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true), 5, name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Each test gets its own folder, simulator and manager. A test first calls connect(), which fills
// in `device`, and then starts jobs through toDevice(), fromDevice(), run() or queue(); locations
// built before connect() would carry device 0.
struct CopyJobsStack : ::testing::Test
{
    // Connects the simulator as changed by `setUp` beforehand.
    void connect (const std::function<void (ferrin::testing::DeviceSimulator&)>& setUp = {})
    {
        // Both folders exist before `setUp` runs, so a test can put files into them there.
        // Supported commands, query answers and capacity are also set at this point, ahead of the
        // handshake that reads them.
        stack.sim.addSampleFolder ("/samples");
        stack.sim.addRawFolder ("/presets");
        if (setUp)
            setUp (stack.sim);
        device = stack.connectSimulator();
        // A failed assertion in a helper leaves only the helper, so the test goes on with `device`
        // at 0 and fails again at its first job.
        ASSERT_NE (device, 0);
        // The stereo answer comes late in the handshake (only from a device with samples); jobs started
        // before it take a mono device.
        ASSERT_TRUE (pumpUntil ([&] {
            // A device without sample writing passes at once, since it gives no stereo answer to
            // wait for. For the others a value type of 0 means that the answer has not arrived.
            // The registry hands out a weak reference, so a device that has gone counts as not
            // ready.
            const auto connected = stack.registry.getDevice (device).lock();
            return connected != nullptr && (! connected->isFsFileWritingSupported() || connected->getStereoSupportInfo().valueType != 0);
        }));
    }

    // Queues one task with the manager and returns it once listed.
    std::shared_ptr<FerrinTask> queue (int kind, const Locurl& source, const Locurl& destination)
    {
        // A copy of the list from before the job is added. The new task is recognised as the one
        // that is missing from this copy, which works however many earlier tasks the manager still
        // lists.
        const auto before = stack.manager().getTasks();
        stack.manager().addJob (kind, source, destination, false);
        std::shared_ptr<FerrinTask> added;
        pumpUntil ([&] {
            for (const auto& t : stack.manager().getTasks())
                if (std::find (before.begin(), before.end(), t) == before.end())
                    added = t;
            return added != nullptr;
        });
        // Null if no new task was listed before the pumping gave up; run() reports that case,
        // while tests that call queue() themselves fail in what follows.
        return added;
    }

    // Jobs that meet an unanswered request end at the product's give-up (four sends five counted
    // seconds apart), which a loaded machine stretches: only a hang may exceed the bound.
    bool waitForEnd (const std::shared_ptr<FerrinTask>& task)
    {
        // The status alone is not enough: a task can show its final status while its job is still
        // counted by the manager, and checks for leftover files would then race with the job. Both
        // final values, done and failed, compare as at least `done`.
        return pumpUntil ([&] { return task->status.load() >= FerrinTaskStatus::done && stack.manager().getJobCount() == 0; }, 120000);
    }

    // Runs one job from start to finish. Problems are recorded without leaving the test, so the
    // task is returned in every case and the caller judges its status and message.
    std::shared_ptr<FerrinTask> run (int kind, const Locurl& source, const Locurl& destination)
    {
        auto task = queue (kind, source, destination);
        EXPECT_NE (task, nullptr);
        if (task != nullptr)
            EXPECT_TRUE (waitForEnd (task));
        return task;
    }

    // The destination carries the file name with its extension; the job drops it on the device, so
    // "kick.wav" sent to "/samples" is stored as "/samples/kick". The final 0 is the listed size,
    // which matters for downloads that are checked against the free disk space.
    std::shared_ptr<FerrinTask> toDevice (const juce::File& file, const juce::String& folder = "/samples")
    {
        return run (FerrinTaskType::copy, Locurl::fromFile (file), Locurl (device, folder, file.getFileName(), true, 0));
    }

    // The destination is given under the device's name and the job chooses the extension: "Lead
    // C3" arrives as "Lead C3.wav", and "Bass.pt-snd" arrives as "Bass.ptpst".
    std::shared_ptr<FerrinTask> fromDevice (const juce::String& folder, const juce::String& name, const juce::File& into)
    {
        return run (FerrinTaskType::copy, Locurl (device, folder, name, false, 0), Locurl::fromString (into.getChildFile (name).getFullPathName()));
    }

    // The fixture does not create this folder, so a test that expects a download to succeed has to
    // create it first.
    juce::File out() const { return scratch / "out"; }

    // Nothing of a job remains: no temporary file, no open handle on the device.
    void expectNothingLeft()
    {
        // To be called after the job has ended, since a running job may still hold its temporary
        // file. The count covers everything in the folder, so a test that puts a file of its own
        // there has to delete it first.
        EXPECT_EQ (scratch.jobTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_TRUE (stack.sim.openHandles().empty());
    }

    // Declared before the stack, so it is destroyed after it and the folders still exist while the
    // manager shuts down.
    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
};

// The parameter says whether the simulated device accepts interleaved stereo.
struct AudioRoundTrip : CopyJobsStack, ::testing::WithParamInterface<bool>
{
};

// The WAV that comes back is compared with what the device stored, not with the source file. The
// loss in Ogg Vorbis, a change of rate and the mix to mono all happen on the way up, so the way
// down can be required to match sample for sample.
TEST_P (AudioRoundTrip, EveryFormatToTheDeviceAndBack)
{
    const bool stereoDevice = GetParam();
    connect ([&] (auto& sim) {
        sim.setQueryAnswer (IDs::sample_file_interleaved_stereo_support, ferrin::testing::SimulatorConfig::boolAnswer (stereoDevice));
    });
    out().createDirectory();

    struct Format
    {
        std::unique_ptr<juce::AudioFormat> format;
        const char* name;
        double rate;
    };
    // The names differ before the extension as well, because the device name is made without it:
    // two files called "tone" would meet on the device and the second would be refused as
    // existing.
    Format formats[4];
    formats[0] = { std::make_unique<juce::WavAudioFormat>(), "tone_wav.wav", 48000.0 };
    formats[1] = { std::make_unique<juce::AiffAudioFormat>(), "tone_aiff.aiff", 44100.0 };
    formats[2] = { std::make_unique<juce::FlacAudioFormat>(), "tone_flac.flac", 48000.0 };
    formats[3] = { std::make_unique<juce::OggVorbisAudioFormat>(), "tone_ogg.ogg", 44100.0 };

    for (auto& f : formats)
    {
        SCOPED_TRACE (f.name);
        const auto file = scratch / f.name;
        ASSERT_TRUE (writeAudio (*f.format, file, tone (2, 6000), f.rate));

        const auto sent = toDevice (file);
        ASSERT_EQ (sent->status, FerrinTaskStatus::done) << sent->getMessage();
        const auto deviceName = file.getFileNameWithoutExtension();
        const auto stored = stack.sim.sampleFile ("/samples/" + deviceName.toStdString());
        ASSERT_TRUE (stored.has_value());

        std::vector<int16_t> deviceSamples;
        bool deviceStereo = false;
        int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
        ASSERT_TRUE (norvane::midi_rpc::decodeDeviceSample (*stored, deviceSamples, deviceStereo, frames, rate, loopType, loopStart, loopEnd).ok);
        // The source has two channels in both runs, so a mono device must have received a mixed or
        // reduced version and a stereo device both channels.
        EXPECT_EQ (deviceStereo, stereoDevice);

        // The copy back passes the job's own verification of hash and size.
        const auto back = fromDevice ("/samples", deviceName, out());
        ASSERT_EQ (back->status, FerrinTaskStatus::done) << back->getMessage();
        bool wavStereo = false;
        int wavRate = 0;
        // wavSamples also fills `wavStereo` and `wavRate`, which the two checks after it rely on.
        EXPECT_EQ (wavSamples (out().getChildFile (deviceName + ".wav"), wavStereo, wavRate), deviceSamples);
        EXPECT_EQ (wavStereo, stereoDevice);
        EXPECT_EQ (wavRate, rate);
    }
    expectNothingLeft();
}

// Gives two runs, false for the mono device and true for the stereo one.
INSTANTIATE_TEST_SUITE_P (StereoAndMono, AudioRoundTrip, ::testing::Bool());

// A device sample onto the computer and back onto the device: all of its 72,000 16-bit samples,
// the full scale included, arrive as they left.
TEST_F (CopyJobsStack, ADeviceSampleComesBackBitExact)
{
    std::vector<int16_t> original (72000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<int16_t> (std::lrint (32767.0 * std::sin (static_cast<double> (i) * 0.0171)));
    // The sine reaches -32767 at the lowest, so the two ends of the 16-bit range are set by hand.
    // -32768 has no positive counterpart and is the value that a scale of 32767 in either
    // direction would spoil.
    original[1] = -32768;
    original[2] = 32767;
    std::vector<uint8_t> deviceFile;
    // One channel of 72,000 frames at 48 kHz, a second and a half, without a loop. At this rate
    // the upload has no reason to resample, which is what makes a bit-exact result possible.
    ASSERT_TRUE (norvane::midi_rpc::encodeAudioBufferForDevice (original, deviceFile, false, 72000, 48000.0, 0, 0, 0).ok);
    connect ([&] (auto& sim) {
        sim.putSampleFile ("/samples/Lead C3", deviceFile);
        // The way back needs a folder of its own: "Lead C3" still exists in "/samples", and a job
        // refuses to replace it.
        sim.addSampleFolder ("/back");
    });
    out().createDirectory();

    const auto down = fromDevice ("/samples", "Lead C3", out());
    ASSERT_EQ (down->status, FerrinTaskStatus::done) << down->getMessage();
    const auto up = toDevice (out().getChildFile ("Lead C3.wav"), "/back");
    ASSERT_EQ (up->status, FerrinTaskStatus::done) << up->getMessage();

    const auto stored = stack.sim.sampleFile ("/back/Lead C3");
    ASSERT_TRUE (stored.has_value());
    std::vector<int16_t> back;
    // Starts as true so that the check for mono below passes only if the decoder has really set
    // it.
    bool stereo = true;
    int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
    ASSERT_TRUE (norvane::midi_rpc::decodeDeviceSample (*stored, back, stereo, frames, rate, loopType, loopStart, loopEnd).ok);
    EXPECT_FALSE (stereo);
    EXPECT_EQ (rate, 48000);
    // The loop below indexes both vectors by the length of the original, so a difference in size
    // has to end the test here.
    ASSERT_EQ (back.size(), original.size());
    // Differences are counted rather than checked one by one, so a broken conversion gives one
    // failure with a number instead of thousands of lines.
    size_t differing = 0;
    for (size_t i = 0; i < original.size(); ++i)
        differing += back[i] != original[i] ? 1 : 0;
    EXPECT_EQ (differing, 0u);
}

// A sample named with 250 bytes of two-byte letters (a legal name) goes to the device and comes
// back under the same name.
TEST_F (CopyJobsStack, ALongNameOfTwoByteLettersToTheDeviceAndBack)
{
    connect();
    out().createDirectory();
    // 123 letters of two bytes are 246 bytes, and ".wav" makes 250. That is 127 characters, so a
    // limit that is checked in characters would not notice how close the name is to 255 bytes.
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 123) + ".wav";
    ASSERT_EQ (name.getNumBytesAsUTF8(), 250u);
    const auto file = scratch / name;
    // Written directly: the framework's replacing write goes through a temporary name that is too long.
    const auto wav = ferrin::testing::makeWavBytes (tone (1, 4800), 48000.0, 16);
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the job opens it.
    ASSERT_TRUE (juce::FileOutputStream (file).write (wav.getData(), wav.getSize()));

    const auto sent = toDevice (file);
    ASSERT_EQ (sent->status, FerrinTaskStatus::done) << sent->getMessage();
    const auto back = fromDevice ("/samples", file.getFileNameWithoutExtension(), out());
    ASSERT_EQ (back->status, FerrinTaskStatus::done) << back->getMessage();
    // Exactly one file in the folder shows that the download left no partial file beside the
    // result and did not save it under a shortened name.
    EXPECT_EQ (out().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (out().getChildFile (name).existsAsFile());
    expectNothingLeft();
}

// The way up unpacks the package and stores just the payload; the way down wraps the stored bytes
// in a new package with a new manifest. Without the sample commands the device offers the raw file
// system alone.
TEST_F (CopyJobsStack, SoundPackageToARawDeviceAndBack)
{
    connect ([] (auto& sim) { sim.setSupportedCommands (commandsWithout (sampleFileSystemCommands)); });
    // The two control bytes at the end would be lost or changed if the payload were treated as
    // text on the way.
    const juce::String payload ("sound payload bytes \x01\x02");
    const auto package = scratch / "Bass.ptpst";
    ASSERT_TRUE (package.replaceWithData (zipOf ({ { "manifest.json", "{\"Payload\": \"Bass\"}" }, { "Bass", payload } }).getData(),
                                          zipOf ({ { "manifest.json", "{\"Payload\": \"Bass\"}" }, { "Bass", payload } }).getSize()));

    const auto sent = toDevice (package, "/presets");
    ASSERT_EQ (sent->status, FerrinTaskStatus::done) << sent->getMessage();
    // The device file holds the payload alone, under the package's name with the raw extension;
    // the manifest is not stored with it.
    const auto stored = stack.sim.rawFile ("/presets/Bass.pt-snd");
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (std::string (stored->begin(), stored->end()), payload.toStdString());

    // A file of the payload's name in the temporary folder makes the job's temporary file "Bass(2)";
    // the archive entry keeps the Payload's name all the same.
    ASSERT_TRUE (scratch.jobTemp.getChildFile ("Bass").replaceWithText ("in the way"));
    const auto back = fromDevice ("/presets", "Bass.pt-snd", out());
    ASSERT_EQ (back->status, FerrinTaskStatus::done) << back->getMessage();
    norvane::juce_tools::SafeZipArchive archive (out().getChildFile ("Bass.ptpst"));
    ASSERT_TRUE (archive.isOk());
    // The entries are fetched by index below, so their number has to be settled first. Their order
    // is part of the check: manifest first, payload second.
    ASSERT_EQ (archive.getNumEntries(), 2);
    EXPECT_EQ (archive.getZipFile().getEntry (0)->filename, "manifest.json");
    EXPECT_EQ (archive.getZipFile().getEntry (1)->filename, "Bass");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE (archive.readEntry (1, bytes).wasOk());
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), payload.toStdString());
    const auto manifest = norvane::cloud::model::parseContainer (readManifest (archive));
    EXPECT_EQ (manifest.Payload, "Bass");
    // The uploaded manifest had no field but Payload, so the file type and product type can only
    // have been filled in by the download.
    EXPECT_EQ (manifest.FileType, "Sound");
    EXPECT_EQ (manifest.ProductType, std::vector<int> { 20 });
    // The blocking file belongs to the test and not to the job, and expectNothingLeft counts every
    // file in that folder.
    scratch.jobTemp.getChildFile ("Bass").deleteFile();
    expectNothingLeft();
}

// Three ways for a package to have no payload end with the same message: a zip without entries,
// bytes that are no zip at all, and a zip that holds nothing but its manifest.
TEST_F (CopyJobsStack, PackagesThatHoldNoPayloadFail)
{
    connect ([] (auto& sim) { sim.setSupportedCommands (commandsWithout (sampleFileSystemCommands)); });
    const auto empty = zipOf ({});
    const auto manifestOnly = zipOf ({ { "manifest.json", "{}" } });
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } packages[] = { { "empty.ptpst", empty }, { "text.ptpst", juce::MemoryBlock ("not a zip", 9) }, { "manifest.ptpst", manifestOnly } };

    for (const auto& package : packages)
    {
        SCOPED_TRACE (package.name);
        ASSERT_TRUE ((scratch / package.name).replaceWithData (package.bytes.getData(), package.bytes.getSize()));
        const auto task = toDevice (scratch / package.name, "/presets");
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), "Could not convert file to proper format.");
    }
    // One count for all three packages: none of them got as far as opening a file on the device.
    EXPECT_EQ (stack.sim.requestCount (openRawWriterCommand), 0);
}

// The damage shows only when the payload itself is read. The job therefore has to unpack and check
// the entry completely before it opens a writer, or the device would be left with part of a sound.
TEST_F (CopyJobsStack, APackageWithADamagedPayloadSendsNothing)
{
    connect ([] (auto& sim) { sim.setSupportedCommands (commandsWithout (sampleFileSystemCommands)); });
    const std::string payload (20000, 'p');
    const auto damaged = crafted_zip::withFlippedBit (crafted_zip::zip ({ { "manifest.json", "{}" }, { "Bass", payload, false } }), payload, 4321);
    ASSERT_TRUE ((scratch / "Bass.ptpst").replaceWithData (damaged.getData(), damaged.getSize()));
    const auto task = toDevice (scratch / "Bass.ptpst", "/presets");
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    // Only the beginning is compared, up to the entry's name, because more text may follow it.
    EXPECT_TRUE (task->getMessage().startsWith ("The archive entry \"Bass\" is damaged")) << task->getMessage();
    // Stronger than the check for a missing file after it: a writer that was opened and then
    // abandoned would also leave no file, but it would be counted here.
    EXPECT_EQ (stack.sim.requestCount (openRawWriterCommand), 0);
    EXPECT_FALSE (stack.sim.rawFile ("/presets/Bass.pt-snd").has_value());
}

TEST_F (CopyJobsStack, RefusalsBeforeAnythingIsSent)
{
    // 6000 stereo frames at 48 kHz: 24,080 bytes estimated on a stereo device.
    connect ([] (auto& sim) { sim.updateConfig ([] (auto& config) { config.storageCapacity = 20000; }); });
    const auto file = scratch / "big.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (2, 6000), 48000.0, 16));
    const auto full = toDevice (file);
    EXPECT_EQ (full->status, FerrinTaskStatus::failed);
    EXPECT_EQ (full->getMessage(), "+VAULT is full.");
    // The estimate of 24,080 bytes is above the capacity of 20,000, and the job stops on that
    // estimate instead of writing until the device refuses.
    EXPECT_EQ (stack.sim.requestCount (openWriterCommand), 0);
}

// A recorder that stops without patching its header leaves RIFF and data sizes of 0xFFFFFFFF: the
// second it holds is estimated, sent and read back as a second (it was refused as too large for
// the device, and went into a slot as five seconds, four of them silence).
TEST_F (CopyJobsStack, AStreamingRecordersWavGoesAndComesBackAsWhatItHolds)
{
    connect();
    out().createDirectory();
    const auto file = scratch / "take.wav";
    // The header is overwritten after a correct file has been made, so the audio is one full
    // second, 44,100 stereo frames, while both declared sizes are the largest 32-bit value.
    const auto bytes = ferrin::testing::declareWavSizes (ferrin::testing::makeWavBytes (tone (2, 44100), 44100, 16), 0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto sent = toDevice (file);
    ASSERT_EQ (sent->status, FerrinTaskStatus::done) << sent->getMessage();
    const auto stored = stack.sim.sampleFile ("/samples/take");
    ASSERT_TRUE (stored.has_value());
    std::vector<int16_t> deviceSamples;
    bool stereo = false;
    int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
    ASSERT_TRUE (norvane::midi_rpc::decodeDeviceSample (*stored, deviceSamples, stereo, frames, rate, loopType, loopStart, loopEnd).ok);
    // One second at 44.1 kHz becomes one second at the device's 48 kHz, hence 48,000 frames. A
    // length taken from the declared sizes would give a far larger number.
    EXPECT_EQ (frames, 48000);
    EXPECT_EQ (rate, 48000);

    const auto back = fromDevice ("/samples", "take", out());
    ASSERT_EQ (back->status, FerrinTaskStatus::done) << back->getMessage();
    bool wavStereo = false;
    int wavRate = 0;
    EXPECT_EQ (wavSamples (out().getChildFile ("take.wav"), wavStereo, wavRate), deviceSamples);
    EXPECT_EQ (wavRate, 48000);
}

// Refused with the reason before the device is changed: an empty sample went to the device and
// could never be verified back, and a rate of hundreds of megahertz took minutes and gigabytes.
TEST_F (CopyJobsStack, AudioThatCannotBeConvertedIsRefusedWithItsReason)
{
    connect();
    // Files whose frames the readers cannot step through (one spun a job for ever) too.
    auto wavs = ferrin::testing::unconvertibleWavs();
    for (auto& notRead : ferrin::testing::wavsOfFramesNotRead())
        wavs.push_back (std::move (notRead));
    for (const auto& c : wavs)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // The target folder does not exist yet. A job that prepared the device before it looked at
        // the audio would create it, and the check after the loop would find it.
        const auto task = toDevice (file, "/samples/new");
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        // The general message is followed by the reason that belongs to each file, so a refusal
        // for the wrong cause fails too.
        EXPECT_EQ (task->getMessage(), "Could not convert file to proper format: " + c.reason);
    }
    EXPECT_EQ (stack.sim.requestCount (openWriterCommand), 0);
    EXPECT_FALSE (stack.sim.isSampleFolder ("/samples/new"));
}

// The counterpart of the refusal for a full device: the same stereo file and the same capacity,
// but 6000 frames in one channel need 12,000 bytes plus 80. If the estimate used the channels of
// the file instead of those the device takes, this copy would be refused.
TEST_F (CopyJobsStack, MonoDeviceIsEstimatedWithOneChannel)
{
    // The mono estimate, 12,080 bytes, fits where the stereo one does not.
    connect ([] (auto& sim) {
        sim.updateConfig ([] (auto& config) { config.storageCapacity = 20000; });
        sim.setQueryAnswer (IDs::sample_file_interleaved_stereo_support, ferrin::testing::SimulatorConfig::boolAnswer (false));
    });
    const auto file = scratch / "big.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (2, 6000), 48000.0, 16));
    const auto task = toDevice (file);
    EXPECT_EQ (task->status, FerrinTaskStatus::done) << task->getMessage();
}

// A disk that fills up during a download: the job fails saying so and leaves nothing, neither a
// file that passes for a shorter sample nor one that would refuse the retry, which then succeeds.
TEST_F (CopyJobsStack, ADownloadOntoAFullDiskLeavesNoFileAndARetryStartsClean)
{
    std::vector<int16_t> original (72000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<int16_t> (std::lrint (20000.0 * std::sin (static_cast<double> (i) * 0.013)));
    std::vector<uint8_t> deviceFile;
    ASSERT_TRUE (norvane::midi_rpc::encodeAudioBufferForDevice (original, deviceFile, false, 72000, 48000.0, 0, 0, 0).ok);
    connect ([&] (auto& sim) { sim.putSampleFile ("/samples/bigdev", deviceFile); });
    out().createDirectory();
    const auto wav = out().getChildFile ("bigdev.wav");

    // Declared outside the block because the limit ends with the block: the checks and the retry
    // have to run with room on the disk again.
    std::shared_ptr<FerrinTask> task;
    {
        // Room for less than half of the sample's 144,000 bytes.
        ferrin::testing::ScopedFileSizeLimit full (64 * 1024);
        // Without a working limit the download would simply succeed, so the test stops here. 64
        // KiB are 65,536 bytes, which lets the job write a good part of the file before it fails.
        ASSERT_TRUE (full.isActive());
        task = fromDevice ("/samples", "bigdev", out());
    }
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    // The cause is the row's: a file size limit stands in for the full disk (EFBIG for ENOSPC).
    EXPECT_EQ (task->getMessage(), wav.getFullPathName().quoted() + " could not be written: the file is larger than the drive takes (File too large)");
    // The empty folder is what makes the retry possible, since an existing file at the destination
    // would be refused.
    EXPECT_EQ (out().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "hidden files included";

    // Retry, as the queue view asks for it, with room again.
    task->stop = false;
    task->retry = true;
    task->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    // The request is posted and not delivered directly, so it has to be pumped through before the
    // wait. Otherwise waitForEnd would see the old failed status with no job running and return at
    // once.
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages()); // the manager has made the new job
    ASSERT_TRUE (waitForEnd (task));
    ASSERT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    bool stereo = true;
    int rate = 0;
    // The complete original is expected, so nothing of the first, broken attempt may have been
    // carried over into the second.
    EXPECT_EQ (wavSamples (wav, stereo, rate), original);
    EXPECT_EQ (out().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    expectNothingLeft();
}

// What stops a download being written is known before the device is read: the row fails at once,
// naming the cause, and the device is asked nothing (a 64 MiB sample takes a minute to read).
TEST_F (CopyJobsStack, ADownloadThatCannotBeWrittenFailsBeforeTheDeviceIsRead)
{
    // The sample is a small, valid one that would download without trouble, so each failure below
    // comes from the destination.
    std::vector<uint8_t> deviceFile;
    ASSERT_TRUE (norvane::midi_rpc::encodeAudioBufferForDevice (std::vector<int16_t> (4800, 100), deviceFile, false, 4800, 48000.0, 0, 0, 0).ok);
    connect ([&] (auto& sim) { sim.putSampleFile ("/samples/kick", deviceFile); });
    out().createDirectory();
    ferrin::testing::ReadOnlyFolder locked (scratch / "locked");

    // 300 letters and the added ".wav" make 304 bytes. The limit of 255 has to be applied to the
    // final name, with its extension, for the message to give that number.
    const auto longName = juce::String::repeatedString ("k", 300);
    struct Case
    {
        const char* what;
        // The size carried by the source location, as a listing would have given it. The check for
        // free space works from this number, which is how a small sample can stand for one of 2 to
        // the power of 60 bytes without the device being asked.
        uint64_t listedSize;
        juce::File destination;
        // The beginning of the expected text. It stops before the parts that depend on the
        // machine, such as the free space.
        juce::String message;
    };
    std::vector<Case> cases {
        { "a name too long", deviceFile.size(), out().getChildFile (longName),
          out().getChildFile (longName + ".wav").getFullPathName().quoted() + " cannot be written: the name is too long (304 bytes, the drive takes at most 255)" },
        { "a disk without room for the listed size", uint64_t (1) << 60, out().getChildFile ("kick"),
          out().getChildFile ("kick.wav").getFullPathName().quoted() + " cannot be written: the disk is full: it has " },
    };
    // The folder may turn out not to be locked, for instance for a user whom permissions do not
    // bind, and the case is then left out instead of failing.
    if (locked.isActive())
        cases.push_back ({ "a read-only folder", deviceFile.size(), locked.getFolder().getChildFile ("kick"),
                           locked.getFolder().getChildFile ("kick.wav").getFullPathName().quoted() + " cannot be written: the folder "
                               + locked.getFolder().getFullPathName().quoted() + " is read-only (" });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto task = run (FerrinTaskType::copy, Locurl (device, "/samples", "kick", false, c.listedSize), Locurl::fromString (c.destination.getFullPathName()));
        ASSERT_NE (task, nullptr);
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_TRUE (task->getMessage().startsWith (c.message)) << task->getMessage();
        // The listing cache goes on listing the device's slots meanwhile; the sample is never asked for.
        for (const auto& line : ferrin::testing::requestLines (stack.sim.requests()))
            EXPECT_EQ (line.find ("kick"), std::string::npos) << line;
    }
    // After all cases the destination is still empty: testing whether a file can be written must
    // not leave one there.
    EXPECT_EQ (out().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    expectNothingLeft();
}

// Each direction meets a file that is already there. The upload looks for "kick" although the
// local file is "kick.wav", and the download looks for "kick.wav" although the device says "kick",
// so both have to compare the final name.
TEST_F (CopyJobsStack, ExistingFilesOnEitherSideAreNeverReplaced)
{
    connect();
    // Three bytes that cannot be mistaken for an encoded sample, so any write to the existing file
    // shows in the comparison below.
    const std::vector<uint8_t> onDevice { 9, 9, 9 };
    stack.sim.putSampleFile ("/samples/kick", onDevice);
    const auto file = scratch / "kick.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (1, 1000), 48000.0, 16));
    const auto sent = toDevice (file);
    EXPECT_EQ (sent->status, FerrinTaskStatus::failed);
    EXPECT_EQ (sent->getMessage(), "File already exists at: /samples/kick");
    EXPECT_EQ (stack.sim.sampleFile ("/samples/kick"), onDevice);

    out().createDirectory();
    ASSERT_TRUE (out().getChildFile ("kick.wav").replaceWithText ("mine"));
    const auto back = fromDevice ("/samples", "kick", out());
    EXPECT_EQ (back->status, FerrinTaskStatus::failed);
    EXPECT_EQ (back->getMessage(), "File already exists at: " + out().getChildFile ("kick.wav").getFullPathName().quoted());
    EXPECT_EQ (out().getChildFile ("kick.wav").loadFileAsString(), "mine");
}

TEST_F (CopyJobsStack, AnUnansweredInformationRequestStopsTheUpload)
{
    connect();
    // From the first request on and for every repeat, so that resending does not help and the job
    // has to give up.
    stack.sim.addFault (fileInfoCommand, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    const auto file = scratch / "kick.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (1, 1000), 48000.0, 16));
    const auto task = toDevice (file);
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_FALSE (task->getMessage().isEmpty());
    // Without an answer the job cannot know whether the name is taken. Treating silence as "no
    // such file" would risk replacing one, so no writer may be opened.
    EXPECT_EQ (stack.sim.requestCount (openWriterCommand), 0);
}

TEST_F (CopyJobsStack, DeviceWithNeitherFileSystem)
{
    connect ([] (auto& sim) {
        auto removed = sampleFileSystemCommands;
        // Both lists go at once; with either one left the jobs would fall back on the file system
        // that remains.
        removed.insert (removed.end(), rawFileSystemCommands.begin(), rawFileSystemCommands.end());
        sim.setSupportedCommands (commandsWithout (removed));
    });
    const auto file = scratch / "kick.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (1, 1000), 48000.0, 16));
    // Each direction has its own text, since the upload chooses a file system and the download
    // looks for a way to read.
    EXPECT_EQ (toDevice (file)->getMessage(), "Unknown filesystem");
    EXPECT_EQ (fromDevice ("/samples", "kick", out())->getMessage(), "No file reading services not supported by device");
    EXPECT_FALSE (out().getChildFile ("kick.wav").exists());
}

TEST_F (CopyJobsStack, EmptyFoldersAndSourceFolders)
{
    connect();
    out().createDirectory();
    // The device has no "/drums", so the folder is made from the path alone. Both levels, "drums"
    // and "kicks", appear below the destination.
    const auto made = run (FerrinTaskType::emptyFolder, Locurl (device, "/drums", "kicks", true, 0), Locurl::fromFile (out()));
    EXPECT_EQ (made->status, FerrinTaskStatus::done);
    EXPECT_TRUE (out().getChildFile ("drums/kicks").isDirectory());
    // Making the same folder a second time is a failure, in line with the rule that existing files
    // are not replaced.
    const auto again = run (FerrinTaskType::emptyFolder, Locurl (device, "/drums", "kicks", true, 0), Locurl::fromFile (out()));
    EXPECT_EQ (again->status, FerrinTaskStatus::failed);

    // A plain copy of a folder is accepted and ends as done with no message, but creates neither a
    // folder nor a file named after it.
    const auto folder = run (FerrinTaskType::copy, Locurl (device, "/", "samples", true, 0), Locurl::fromString (out().getChildFile ("samples").getFullPathName()));
    EXPECT_EQ (folder->status, FerrinTaskStatus::done);
    EXPECT_EQ (folder->getMessage(), "");
    EXPECT_FALSE (out().getChildFile ("samples").exists());
    EXPECT_FALSE (out().getChildFile ("samples.wav").exists());
}

// ---- faults ----

struct FaultCase
{
    const char* name;
    // The direction of the job under test: true sends the file, false fetches it after an
    // undisturbed upload.
    bool toDevice;
    uint8_t command;
    Fault fault;
    // The occurrence of the command at which the fault begins, counted from 1. With 2 the first
    // chunk passes, so the fault hits a transfer that is already under way.
    int first;
    // How many occurrences in a row are hit, or `every` for all that follow.
    int count;
    int status;
    const char* message; // nullptr: any text that is not empty
};

// GoogleTest finds this by the type's namespace and prints the row's name in failures; without it
// a row is shown as raw bytes.
void PrintTo (const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

struct CopyJobFaults : CopyJobsStack, ::testing::WithParamInterface<FaultCase>
{
};

// One body for all rows: the fault is added, one job runs into it, and the status, the message and
// the leftovers are judged by the row.
TEST_P (CopyJobFaults, EndWithTheRightStatusAndLeaveNothingBehind)
{
    const auto& c = GetParam();
    connect();
    out().createDirectory();
    const auto file = scratch / "loop.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (2, 20000), 48000.0, 16));
    // A download needs a sample to fetch. It is uploaded before the fault is added, so the
    // preparation is not disturbed by it.
    if (! c.toDevice)
        ASSERT_EQ (toDevice (file)->status, FerrinTaskStatus::done);

    stack.sim.addFault (c.command, c.fault, c.first, c.count);
    const auto task = c.toDevice ? toDevice (file) : fromDevice ("/samples", "loop", out());
    EXPECT_EQ (task->status, c.status) << task->getMessage();
    // An empty text in a row is a requirement as well: the upload that recovers must end without
    // the message of its retries.
    if (c.message != nullptr)
        EXPECT_EQ (task->getMessage(), c.message);
    else
        EXPECT_FALSE (task->getMessage().isEmpty());

    if (c.status == FerrinTaskStatus::failed)
    {
        // For a download the sample on the device is the source and must stay, so only uploads
        // require it to be missing.
        if (c.toDevice)
            EXPECT_FALSE (stack.sim.sampleFile ("/samples/loop").has_value());
        EXPECT_FALSE (out().getChildFile ("loop.wav").exists());
    }
    // Open handles are left out here, unlike in expectNothingLeft: once the port has vanished, no
    // request to close one can reach the device.
    EXPECT_EQ (scratch.jobTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// The cancel and unplug tests further down use it too.
const auto every = FaultPlan::everyOccurrence;
// Where faults stop after two refusals the job recovers; where they go on it gives up with a text
// of its own. Rows with a null message end in silence or a lost port and only have to say
// something. The names become parts of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Simulated, CopyJobFaults,
    ::testing::Values (FaultCase { "refused_twice_then_written", true, writeChunkCommand, Fault::refusal ("Flash busy"), 2, 2, FerrinTaskStatus::done, "" },
                       FaultCase { "bad_crc_up", true, writeChunkCommand, Fault::badCrc(), 1, every, FerrinTaskStatus::failed, "Too many retries. /samples/loop" },
                       FaultCase { "bad_crc_down", false, readChunkCommand, Fault::badCrc(), 1, every, FerrinTaskStatus::failed, "Too many retries" },
                       FaultCase { "silence_up", true, writeChunkCommand, Fault::noAnswer(), 2, every, FerrinTaskStatus::failed, nullptr },
                       FaultCase { "port_vanishes_up", true, writeChunkCommand, Fault::portVanishes(), 2, 1, FerrinTaskStatus::failed, nullptr },
                       FaultCase { "port_vanishes_down", false, readChunkCommand, Fault::portVanishes(), 2, 1, FerrinTaskStatus::failed, nullptr },
                       FaultCase { "verification_fails_three_times", false, readDirCommand, Fault::refusal(), 1, every, FerrinTaskStatus::failed,
                                   "Could not verify sample 3 times. Aborting." }),
    [] (const auto& row) { return std::string (row.param.name); });

// The text is read when the device is asked again: the job then waits for that answer, so it is
// the text a user sees meanwhile. The task's own notifications come later and may already carry the
// next text.
TEST_F (CopyJobsStack, VerificationRetriesAreShown)
{
    connect();
    out().createDirectory();
    const auto file = scratch / "loop.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (1, 2000), 48000.0, 16));
    ASSERT_EQ (toDevice (file)->status, FerrinTaskStatus::done);
    // Two refusals stay just below the three failed verifications at which the job gives up, so
    // the third listing is answered and the copy succeeds.
    stack.sim.addFault (readDirCommand, Fault::refusal(), 1, 2);

    // Shared with the simulator's thread, which may still hold a copy of the observer after the test.
    struct Seen : FerrinManagerIfc::Listener
    {
        void taskAdded (std::shared_ptr<FerrinTask> added) override
        {
            const std::lock_guard<std::mutex> hold (lock);
            task = std::move (added);
        }
        void taskRemoved (std::shared_ptr<FerrinTask>) override {}

        // Guards the task and the texts: the manager's callback sets one, and the simulator's
        // thread reads it and adds to the other.
        std::mutex lock;
        std::shared_ptr<FerrinTask> task;
        std::vector<juce::String> textsWhenListing;
    };
    const auto seen = std::make_shared<Seen>();
    // Registered before the job is queued, so that the observer already knows the task when the
    // first listing is requested.
    stack.manager().addListener (seen.get());
    stack.sim.setRequestObserver ([seen] (uint8_t command, const std::vector<uint8_t>&) {
        // Listings that arrive before the task is known belong to something else and are skipped.
        const std::lock_guard<std::mutex> hold (seen->lock);
        if (command == readDirCommand && seen->task != nullptr)
            seen->textsWhenListing.push_back (seen->task->getMessage());
    });

    auto task = queue (FerrinTaskType::copy, Locurl (device, "/samples", "loop", false, 0), Locurl::fromString (out().getChildFile ("loop").getFullPathName()));
    ASSERT_TRUE (waitForEnd (task));
    stack.sim.setRequestObserver ({});
    // The manager was given a plain pointer, so it has to let go before `seen` can be destroyed.
    stack.manager().removeListener (seen.get());

    EXPECT_EQ (task->status, FerrinTaskStatus::done) << task->getMessage();
    // Clearing the observer does not prove that a call already running has finished, so the texts
    // are still read under the lock.
    const std::lock_guard<std::mutex> hold (seen->lock);
    // The first listing goes out before anything has failed. The second and third follow one
    // refusal each and carry the retry text, which makes two.
    EXPECT_EQ (std::count (seen->textsWhenListing.begin(), seen->textsWhenListing.end(), "Could not read sample, retrying."), 2)
        << "each refused listing is retried, and shown meanwhile";
    EXPECT_TRUE (out().getChildFile ("loop.wav").existsAsFile());
}

// A cancel while chunks move ends the job within one chunk, with nothing left on either side.
struct CopyJobCancel : CopyJobsStack, ::testing::WithParamInterface<bool>
{
};

// The parameter is the direction: true cancels an upload, false a download.
TEST_P (CopyJobCancel, MidTransfer)
{
    const bool up = GetParam();
    connect();
    out().createDirectory();
    const auto file = scratch / "long.wav";
    // 200,000 stereo frames are 800,000 bytes of audio, enough chunks for the transfer to be far
    // from its end when the cancel comes.
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (2, 200000), 48000.0, 16));
    // Done before the chunks are slowed down, since this upload only prepares the sample to fetch.
    if (! up)
        ASSERT_EQ (toDevice (file)->status, FerrinTaskStatus::done);

    const auto chunkCommand = up ? writeChunkCommand : readChunkCommand;
    // Slow chunks, so that the cancel lands mid-transfer.
    stack.sim.addFault (chunkCommand, Fault::lateAnswer (30), 1, every);
    const auto task = up ? queue (FerrinTaskType::copy, Locurl::fromFile (file), Locurl (device, "/samples", "long2.wav", true, 0))
                         : queue (FerrinTaskType::copy, Locurl (device, "/samples", "long", false, 0), Locurl::fromString (out().getChildFile ("long").getFullPathName()));
    // After the third chunk request the transfer has certainly begun, and the cancel cannot fall
    // into the preparation of the job.
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (chunkCommand) >= 3; }));

    // Tasks are removed by their position in the list, so the position is looked up just before
    // the call.
    const auto& tasks = stack.manager().getTasks();
    const auto index = static_cast<int> (std::find (tasks.begin(), tasks.end(), task) - tasks.begin());
    stack.manager().removeTask (index);
    const auto chunksAtCancel = stack.sim.requestCount (chunkCommand);
    ASSERT_TRUE (waitForEnd (task));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    // A cancelled task counts as failed; the status text is what tells the two apart.
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    // The margin of 2 allows for a chunk that was on its way when the count was taken and one more
    // that follows before the job notices.
    EXPECT_LE (stack.sim.requestCount (chunkCommand), chunksAtCancel + 2);
    EXPECT_FALSE (stack.sim.sampleFile ("/samples/long2").has_value());
    EXPECT_FALSE (out().getChildFile ("long.wav").exists());
    // Waited for instead of checked at once, because the request that closes the file may be
    // handled after the task has ended.
    EXPECT_TRUE (pumpUntil ([&] { return stack.sim.openHandles().empty(); }));
}

INSTANTIATE_TEST_SUITE_P (UpAndDown, CopyJobCancel, ::testing::Bool());

// Unlike a cancel, the job is not told: it has to find out from the missing device, end by itself
// and say why.
TEST_F (CopyJobsStack, DeviceUnpluggedMidJob)
{
    connect();
    const auto file = scratch / "long.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, tone (2, 200000), 48000.0, 16));
    // Late answers stretch the transfer, so the unplugging after the third chunk falls in the
    // middle of it.
    stack.sim.addFault (writeChunkCommand, Fault::lateAnswer (30), 1, every);
    const auto task = queue (FerrinTaskType::copy, Locurl::fromFile (file), Locurl (device, "/samples", "long.wav", true, 0));
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (writeChunkCommand) >= 3; }));

    stack.unplug();
    ASSERT_TRUE (waitForEnd (task));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_FALSE (task->getMessage().isEmpty());
    // The chunks that did arrive must not appear as a finished sample.
    EXPECT_FALSE (stack.sim.sampleFile ("/samples/long").has_value());
}
} // namespace
