/*
 * Drives the restore of a project backup from an archive on disk to a simulated device, with the
 * import dialog answered by the test. Archives are built entry by entry, so manifest, payload and
 * samples can each be damaged on their own. RestoreJobTest::run() creates the job, lets a callback
 * answer the dialog and waits for the end; tests then read the task's status, the device's
 * contents and its count of requests. Samples go before the payload, so an unused slot after a
 * failure shows that the restore stopped in time. The dialog's choices live in global settings,
 * which the fixtures put back.
 */
#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "crafted_zip.h"
#include "device_api/streaming_file_hash.h"
#include "jobs/backup_container.h"
#include "jobs/computer_to_machine_backup_job.h"
#include "jobs/device_job_routines.h"
#include "jobs/ferrin_manager.h"
#include "jobs/import_apply_to_all.h"
#include "jobs/import_choices.h"
#include "jobs/job_factory.h"
#include "jobs/safe_zip.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/import_dialog_driver.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

using namespace backup_fixtures;
using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;
using norvane::cloud::model::Container;
using SelectedSample = ImportProjectsWithSamplesComponent::SelectedSample;

namespace
{
// The codes of the requests that open a write, used to count them in the simulator and to make
// them fail. A count of 0 shows that no transfer was even begun.
constexpr uint8_t dataWriteOpen = 0x57;
constexpr uint8_t sampleWriteOpen = 0x40;

// A repeating pattern that differs between channels. Its values run from -100/128 to 99/128 and so
// stay below full scale; frame 0 of channel 0, for example, is -0.78125.
std::string wavOf (int channels, int frames)
{
    const auto audio = ferrin::testing::makeAudio (channels, frames, [] (int c, int f) { return static_cast<float> ((f * 7 + c * 3) % 200 - 100) / 128.0f; });
    const auto wav = ferrin::testing::makeWavBytes (audio, 48000.0, 16);
    return std::string (static_cast<const char*> (wav.getData()), wav.getSize());
}

std::string textOf (const Bytes& bytes) { return std::string (bytes.begin(), bytes.end()); }

// A mono 16-bit 48 kHz WAV of `dataBytes` bytes of silence, written directly: no audio buffer of
// that size is made on the way.
std::string silentWavOf (uint32_t dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data chunk's header make 36, plus the audio. writeInt and writeShort are
    // little-endian, as WAV requires.
    out.writeInt (static_cast<int> (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (48000);
    // Bytes per second: 48000 frames of 2 bytes each.
    out.writeInt (96000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    std::string wav (static_cast<const char*> (out.getData()), out.getDataSize());
    // The silence is appended after the 44-byte header has been copied into the string, so the
    // stream itself stays small.
    wav.resize (wav.size() + dataBytes, '\0');
    return wav;
}

// samples decides between two kinds of manifest: nullopt leaves the list out, while an empty
// vector stands for a list without entries. The restore treats these differently, as two tests
// below show.
Container containerFor (const std::string& payloadName, std::optional<std::vector<norvane::cloud::model::Sample>> samples)
{
    Container c;
    c.FormatVersion = "1.0";
    c.ProductType = { 24 };
    c.FileType = "Project";
    c.Payload = payloadName;
    c.Samples = std::move (samples);
    return c;
}

// A device with one sample folder and three empty project slots, registered as device 5, together
// with helpers that build archives and run restores against it.
struct RestoreJobTest : ::testing::Test
{
    RestoreJobTest()
    {
        // These settings are global and remember the answers of earlier dialogs. They are reset
        // before and after each test, or an "apply to all" from one test would answer the dialog
        // of the next.
        importApplyToAll = false;
        importToSamplePaths = false;
        sim.addSampleFolder ("/samples/drums");
        for (int slot = 1; slot <= 3; ++slot)
            sim.setSlot ("/projects", slot, SimulatedSlot { "", {}, readWrite, false });
        registry.addSimulatedDevice (5, sim);
    }

    ~RestoreJobTest() override
    {
        importApplyToAll = false;
        importToSamplePaths = false;
    }

    // An archive of a manifest, the payload "Song" and the two samples kick (mono) and pad (stereo).
    juce::File archive (std::optional<std::vector<norvane::cloud::model::Sample>> samples, Bytes payloadBytes = {},
                        std::vector<crafted_zip::Entry> extra = {})
    {
        std::vector<crafted_zip::Entry> entries { { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", std::move (samples))) } };
        // An empty payloadBytes means the fixture's own payload, so a test names bytes only when
        // it wants others than the ones it compares with.
        entries.push_back ({ "Song", textOf (payloadBytes.empty() ? payload : payloadBytes) });
        // Both samples hold 9600 bytes of 16-bit audio: 4800 mono frames of 2 bytes, and 2400
        // stereo frames of 4.
        entries.push_back ({ "Samples/samples/drums/kick.wav", wavOf (1, 4800) });
        entries.push_back ({ "Samples/samples/drums/pad.wav", wavOf (2, 2400) });
        for (auto& e : extra)
            entries.push_back (std::move (e));
        return write (crafted_zip::zip (entries));
    }

    juce::File write (const juce::MemoryBlock& bytes)
    {
        // Each call gets a new file name, so a test that restores several archives does not
        // overwrite one that is still in use.
        const auto file = scratch.folder.getNonexistentChildFile ("backup", ".oyprj", false);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    static std::vector<norvane::cloud::model::Sample> bothSamples()
    {
        return { { "Samples/samples/drums/kick.wav", "1", 9664 }, { "Samples/samples/drums/pad.wav", "2", 9664 } };
    }

    std::shared_ptr<FerrinTask> task (const juce::File& file, int slot = 1)
    {
        // The slot number becomes the last part of the destination path: slot 2 is "/projects/2"
        // on device 5.
        return std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl::fromFile (file),
                                             Locurl (5, "/projects/" + juce::String (slot), "", true, 0), 0, false, false);
    }

    // Runs the restore; `answer` acts for the user once the dialog shows (none: no dialog expected).
    std::shared_ptr<FerrinTask> run (const juce::File& file, std::function<void (ImportProjectsWithSamplesComponent&)> answer = {}, int slot = 1)
    {
        auto t = task (file, slot);
        // The job comes from the factory, so each run also checks that a backup task sent from the
        // computer to a device gets the restore job.
        auto job = createJob (t->type, t, registry);
        EXPECT_NE (dynamic_cast<ComputerToMachineBackupFerrinJob*> (job.get()), nullptr);
        runner.start (*job);
        // The job waits for the dialog's answer while this thread pumps messages. A dialog that
        // does not appear is reported and the answer skipped, because the reference would have
        // nothing to refer to.
        if (answer)
        {
            auto* dialog = ferrin::testing::waitForImportDialog();
            EXPECT_NE (dialog, nullptr);
            if (dialog != nullptr)
                answer (*dialog);
        }
        EXPECT_TRUE (runner.waitForEnd (*job));
        // The window may close a little after the job ends. Waiting for it keeps the next run from
        // finding the old dialog and answering that one.
        EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
        return t;
    }

    // Order matters on destruction, which runs from the bottom up: the runner goes first, then the
    // registry, and the simulator the registry refers to after them.
    const Bytes payload = payloadOf (3000, 9);
    ScratchFolder scratch;
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    ferrin::testing::JobRunner runner;
};
} // namespace

TEST_F (RestoreJobTest, AnOccupiedSlotFailsBeforeTheArchiveIsOpened)
{
    sim.setSlot ("/projects", 1, SimulatedSlot { "Taken", { 1, 2 }, readWrite, true });
    // The file does not exist, so an attempt to open it would give another message. The one
    // expected below shows that the slot is checked first.
    const auto t = run (scratch / "does not exist.oyprj");
    EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (t->getMessage(), "Position already contains data. Refresh the listing and try again.");
    EXPECT_EQ (sim.slot ("/projects/1")->content, (Bytes { 1, 2 }));
}

TEST_F (RestoreJobTest, WithoutASamplesKeyThePayloadAloneIsSent)
{
    const auto t = run (archive (std::nullopt));
    ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_EQ (sim.slot ("/projects/1")->content, payload);
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
}

TEST_F (RestoreJobTest, AnEmptySamplesListShowsTheDialogAndSendsThePayloadOnly)
{
    // Even without samples to choose from, a list in the manifest brings up the dialog, and the
    // payload waits for the OK button.
    const auto t = run (archive (std::vector<norvane::cloud::model::Sample> {}), [] (auto& dialog) { dialog.okButton.triggerClick(); });
    ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_EQ (sim.slot ("/projects/1")->content, payload);
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
}

TEST_F (RestoreJobTest, TheChosenSamplesGoFirstToTheirDestinations)
{
    const auto t = run (archive (bothSamples()), [] (auto& dialog) {
        // accept() takes the place of clicks in the list: each element names the destination on
        // the device, the entry in the archive and the size.
        dialog.accept ({ { "/samples/drums/kick", "Samples/samples/drums/kick.wav", 9664 },
                         { juce::String (juce::CharPointer_UTF8 ("/samples/drums/new pad\xe2\x98\x85")), "Samples/samples/drums/pad.wav", 9664 } });
    });
    ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/kick").has_value());
    // A character the device lacks travels as "?".
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/new pad?").has_value());
    EXPECT_EQ (sim.slot ("/projects/1")->content, payload);
}

TEST_F (RestoreJobTest, TheFoldersOfTheChosenSamplesAreMadeWhenMissing)
{
    // A project's own sample folder, which the device does not have yet, beside one that it has.
    const auto t = run (archive (bothSamples()), [] (auto& dialog) {
        // Two samples share the missing folder and come from the same archive entry, so this also
        // shows that an entry can be sent to two places.
        dialog.accept ({ { "/projects/Song/kick", "Samples/samples/drums/kick.wav", 9664 },
                         { "/samples/drums/pad", "Samples/samples/drums/pad.wav", 9664 },
                         { "/projects/Song/kick2", "Samples/samples/drums/kick.wav", 9664 } });
    });
    ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_TRUE (sim.isSampleFolder ("/projects/Song"));
    EXPECT_TRUE (sim.sampleFile ("/projects/Song/kick").has_value());
    EXPECT_TRUE (sim.sampleFile ("/projects/Song/kick2").has_value());
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/pad").has_value());
    EXPECT_EQ (sim.requestCount (0x11), 2); // "/projects" and "/projects/Song", once
    EXPECT_EQ (sim.slot ("/projects/1")->content, payload);

    // A folder that cannot be made ends the restore before the payload.
    sim.setSlot ("/projects", 1, SimulatedSlot { "", {}, readWrite, false });
    // A plain file now has the name that the sample's folder would need.
    sim.putSampleFile ("/taken", { 1 });
    const auto blocked = run (archive (bothSamples()), [] (auto& dialog) {
        dialog.accept ({ { "/taken/kick", "Samples/samples/drums/kick.wav", 9664 } });
    });
    EXPECT_EQ (blocked->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (blocked->getMessage(), "Could not create the folder /taken on the device: a file of that name is in the way");
    EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
}

TEST_F (RestoreJobTest, CancelAndAClosedWindowSendNothing)
{
    // Three ways to leave the dialog without an answer. All must wake the waiting job and end it
    // with the same message, or it would wait for ever.
    const std::pair<const char*, std::function<void (ImportProjectsWithSamplesComponent&)>> answers[] {
        { "cancel", [] (auto& dialog) { dialog.cancelButton.triggerClick(); } },
        { "close button", [] (auto&) { ferrin::testing::findImportDialogWindow()->closeButtonPressed(); } },
        { "escape key", [] (auto&) { static_cast<juce::Component*> (ferrin::testing::findImportDialogWindow())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };
    // The cases can share slot 1, because a cancelled restore leaves it empty.
    for (const auto& [what, answer] : answers)
    {
        SCOPED_TRACE (what);
        const auto t = run (archive (bothSamples()), answer);
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (t->getMessage(), "Canceled sending.");
        EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
        EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
    }
}

TEST_F (RestoreJobTest, ApplyToAllAnswersTheRestOfABatch)
{
    FerrinManager manager (registry, false);
    const auto file = archive (bothSamples());
    // The same archive is queued for slots 1 to 3, so each restore would ask the same question.
    for (int slot = 1; slot <= 3; ++slot)
        manager.addJob (FerrinTaskType::backup, Locurl::fromFile (file), Locurl (5, "/projects/" + juce::String (slot), "", true, 0), false);

    auto* dialog = ferrin::testing::waitForImportDialog();
    ASSERT_NE (dialog, nullptr);
    // The choices are made before OK, which ends the dialog; the two restores still waiting take
    // them over from the settings.
    dialog->samplePathButton.triggerClick();
    dialog->applyToAllButton.triggerClick();
    dialog->okButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] {
        // A failed task ends the wait as well, so that a failure is reported below with its
        // message and not as a timeout.
        for (const auto& t : manager.getTasks())
            if (t->status.load() != FerrinTaskStatus::done && t->status.load() != FerrinTaskStatus::failed)
                return false;
        return manager.getTasks().size() == 3;
    }));
    for (const auto& t : manager.getTasks())
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ (sim.slot ("/projects/" + std::to_string (slot))->content, payload);
    // Each restore sent both samples to their original paths, and only one dialog was shown.
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 6);
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/pad").has_value());
    EXPECT_EQ (ferrin::testing::importDialogWindowCount(), 0);
}

TEST_F (RestoreJobTest, PayloadChecksAndRetries)
{
    // One bit differs from the bytes the other tests restore. The archive is valid and is built
    // from the changed payload, so its checksum in the zip agrees and the payload's own checksum
    // has to find the difference.
    auto changed = payload;
    changed[40] ^= 1;
    {
        const auto t = run (archive (std::nullopt, changed));
        EXPECT_EQ (t->getMessage(), "Payload has incorrect checksum.");
        EXPECT_EQ (sim.requestCount (dataWriteOpen), 0);
        EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
    }
    {
        ferrin::testing::ScopedLogCapture capture;
        // The first two attempts are refused and the third goes through. Attempts are logged from
        // 0, so the log holds 0 and 1 and the task still ends as done.
        sim.addFault (dataWriteOpen, Fault::refusal ("Slot is busy"), 1, 2);
        const auto t = run (archive (std::nullopt));
        ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
        EXPECT_EQ (sim.slot ("/projects/1")->content, payload);
        EXPECT_EQ (capture.count ("Couldn't write backup file: Slot is busy, attempt: 0"), 1);
        EXPECT_EQ (capture.count ("Couldn't write backup file: Slot is busy, attempt: 1"), 1);
    }
    {
        // The restore above filled the slot, so it is emptied again for the case in which all
        // attempts fail.
        sim.setSlot ("/projects", 1, SimulatedSlot { "", {}, readWrite, false });
        // Three refusals use up every attempt; the row then shows the device's own text.
        sim.addFault (dataWriteOpen, Fault::refusal ("Slot is busy"), 1, 3);
        const auto t = run (archive (std::nullopt));
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (t->getMessage(), "Slot is busy");
        EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
    }
}

TEST_F (RestoreJobTest, BrokenArchivesAndEntriesEndWithAClearText)
{
    const auto manifest = norvane::cloud::model::containerToJson (containerFor ("Song", bothSamples()));
    const auto payloadText = textOf (payload);
    // Large but made of zeros, so it packs into very little. Three entries share its data in the
    // case below.
    const crafted_zip::Entry tenMegabytes { "Song", std::string (10 << 20, '\0') };
    // Messages ending in ": " are beginnings to which a reason is added; the others are complete
    // texts.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* message;
    } cases[] {
        { "no manifest", crafted_zip::zip ({ { "Song", payloadText } }), "Could not access manifest." },
        { "manifest not JSON", crafted_zip::zip ({ { "manifest.json", "{\"Payload\": " }, { "Song", payloadText } }), "Could not access manifest." },
        { "manifest of upper-case name", crafted_zip::zip ({ { "MANIFEST.JSON", manifest }, { "Song", payloadText } }), "Could not access manifest." },
        { "no payload", crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", std::nullopt)) } }),
          "Couldn't find payload: Song" },
        { "two entries of one name", crafted_zip::zip ({ { "manifest.json", manifest }, { "Song", payloadText }, { "Song", payloadText } }),
          "Could not read the archive: " },
        { "a symbolic link", crafted_zip::zip ({ { "manifest.json", manifest }, { "Song", "../../x", false, std::nullopt, true } }),
          "Could not read the archive: " },
        { "entries sharing data", crafted_zip::sharedBodyZip (tenMegabytes, 3), "Could not read the archive: " },
        { "a payload larger than it declares",
          crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", std::nullopt)) },
                              { "Song", std::string (1 << 20, 'x'), true, 10 } }),
          "Could not read the payload: Song" },
        { "a manifest larger than it declares", crafted_zip::zip ({ { "manifest.json", manifest + std::string (1 << 20, ' '), true, 10 } }),
          "Could not access manifest." },
        { "too many entries", crafted_zip::zip (std::vector<crafted_zip::Entry> (norvane::juce_tools::maxZipEntries + 1, { "", "", false })),
          "Could not read the archive: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // No answer is passed, so these archives have to be refused without asking the user
        // anything.
        const auto t = run (write (c.bytes));
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
        EXPECT_TRUE (t->getMessage().startsWith (c.message)) << t->getMessage();
        // A text ending in ": " must be followed by a reason: "Could not read the archive: " has
        // 28 characters, so at least 29 are needed. For a complete text one is subtracted, and
        // equal length is enough.
        EXPECT_GT (t->getMessage().length(), juce::String (c.message).length() - (juce::String (c.message).endsWith (": ") ? 0 : 1));
        EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
    }
}

TEST_F (RestoreJobTest, SamplesThatCannotBeSentAreSkippedWithAMessage)
{
    ferrin::testing::ScopedLogCapture capture;
    // The extra entry exists in the archive and is named like a WAV file, but its content is plain
    // text.
    const auto file = archive (bothSamples(), {}, { { "Samples/not audio.wav", "this is no WAV file" } });
    const auto t = run (file, [] (auto& dialog) {
        // One entry that is missing, one that is not audio and one that is good, in this order:
        // the last shows that the job goes on after both kinds of failure.
        dialog.accept ({ { "/samples/drums/a", "Samples/missing.wav", 10 },
                         { "/samples/drums/b", "Samples/not audio.wav", 10 },
                         { "/samples/drums/kick", "Samples/samples/drums/kick.wav", 9664 } });
    });
    ASSERT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/kick").has_value());
    EXPECT_FALSE (sim.sampleFile ("/samples/drums/b").has_value());
    // The task ends as done, so the log is where these two skipped samples are told.
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Couldn't find sample to send: Samples/missing.wav"));
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Couldn't send sample Samples/not audio.wav: the entry is no audio file"));
}

TEST_F (RestoreJobTest, ADamagedEntryFailsTheJobNamingItAndNothingOfItReachesTheDevice)
{
    // Every size in these archives fits; only the CRC-32 (or the inflated size) tells the damage.
    const auto kick = wavOf (1, 4800);
    // Offset 2000 lies in the audio, well past the WAV header, so the sample still looks like a
    // proper file of the right size.
    const auto sampleDamaged = [&] {
        return crafted_zip::withFlippedBit (crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", bothSamples())) },
                                                                { "Song", textOf (payload) },
                                                                { "Samples/samples/drums/kick.wav", kick, false } }),
                                            kick, 2000);
    };
    // The manifest has no samples list here, so the restore goes straight to the payload without a
    // dialog.
    const auto payloadDamaged = [&] {
        return crafted_zip::withFlippedBit (crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", std::nullopt)) },
                                                                { "Song", textOf (payload), false } }),
                                            textOf (payload), 40);
    };
    const struct
    {
        const char* what;
        juce::MemoryBlock archive;
        // Left empty for a case in which no dialog appears; run() is then called without an
        // answer.
        std::vector<SelectedSample> chosen;
        juce::String message;
    } cases[] = {
        { "a sample with a flipped bit", sampleDamaged(), { { "/samples/drums/kick", "Samples/samples/drums/kick.wav", 9664 } }, "The archive entry \"Samples/samples/drums/kick.wav\" is damaged" },
        { "a sample larger than it declares", crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (containerFor ("Song", bothSamples())) }, { "Song", textOf (payload) }, { "Samples/bomb.wav", std::string (1 << 20, 'x'), true, 10 } }), { { "/samples/drums/c", "Samples/bomb.wav", 10 } }, "The archive entry \"Samples/bomb.wav\" inflates to more than" },
        // The payload's own checksum would catch this one too; the archive's comes first.
        { "a payload with a flipped bit", payloadDamaged(), {}, "Could not read the payload: Song" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ferrin::testing::ScopedLogCapture capture;
        const auto file = write (c.archive);
        const auto t = c.chosen.empty() ? run (file) : run (file, [&] (auto& dialog) { dialog.accept (c.chosen); });
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
        EXPECT_TRUE (t->getMessage().startsWith (c.message)) << t->getMessage();
        // The log names the entry in each case, also for the payload, whose row carries a more
        // general message.
        EXPECT_TRUE (capture.sink().anyContaining ("The archive entry \""));
        // Neither kind of write was opened, so the damage was found before the first byte was sent
        // and not on the way.
        EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
        EXPECT_EQ (sim.requestCount (dataWriteOpen), 0);
        EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
    }
}

TEST_F (RestoreJobTest, SamplesLargerThanTheFreeSpaceAreRefused)
{
    // Each sample of 9664 bytes is below this capacity, but both together need 19328. No write is
    // opened at all, so the refusal comes before the first sample and not when the space runs out.
    sim.updateConfig ([] (auto& config) { config.storageCapacity = 10000; });
    const auto t = run (archive (bothSamples()), [] (auto& dialog) { dialog.accept (dialog.getSelectedSamples()); });
    EXPECT_EQ (t->getMessage(), "+VAULT is full.");
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
}

TEST_F (RestoreJobTest, ASampleLargerThanTheDeviceTakesIsRefusedFromItsHeader)
{
    // 64 MiB of audio and 2 KiB more. The entry's CRC-32 is wrong: a read of the whole entry would
    // fail on it, so the refusal shows that only the header was read.
    const auto tooLarge = silentWavOf ((64u << 20) + 2048);
    const auto manifest = norvane::cloud::model::containerToJson (
        containerFor ("Song", std::vector<norvane::cloud::model::Sample> { { "Samples/samples/drums/long.wav", "7", 67110976 } }));
    const auto file = write (crafted_zip::zip ({ { "manifest.json", manifest },
                                                 { "Song", textOf (payload) },
                                                 { "Samples/samples/drums/long.wav", tooLarge, true, std::nullopt, false, 0x12345678u } }));
    const auto t = run (file, [] (auto& dialog) { dialog.accept ({ { "/samples/drums/long", "Samples/samples/drums/long.wav", 67110976 } }); });
    EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
    // The message gives the size of the audio, not the larger size the manifest lists for the
    // sample.
    EXPECT_EQ (t->getMessage(), "Couldn't send Samples/samples/drums/long.wav: Maximum file size exceeded (67110912 bytes of audio on the device, which takes at most 67108864)");
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
    EXPECT_FALSE (sim.slot ("/projects/1")->inUse);
}

// The user re-recorded a sample after the backup, then restores the backup again with one of the
// dialog's choices. Their sample stays as it is; the backup's goes beside it under a free name and
// the row says so. Restored once more, the backup's sample is found beside and nothing is written.
using DialogChoice = ImportProjectsWithSamplesComponent::RadioButton ImportProjectsWithSamplesComponent::*;

// Restores one backup three times, with the user's own recording put in place of a sample after
// the first. Each test passes the dialog button to press, and the outcome must be the same for
// both choices.
struct ChangedSampleRestoreTest : RestoreJobTest
{
    // Pressing a choice changes this global setting, so it is put back to true for the tests that
    // follow.
    ~ChangedSampleRestoreTest() override { importOnlyMissingSamples = true; }

    // The user's own take of the kick, which both restores find on the device.
    Bytes restoreTwiceAfterTheUserChangedTheKick (DialogChoice choice)
    {
        // Makes the original sample paths the dialog's destinations, so that the restored kick
        // meets the user's recording under the same name.
        importToSamplePaths = true;
        const auto kickPath = "/samples/drums/kick", besidePath = "/samples/drums/kick(2)", padPath = "/samples/drums/pad";

        // The backup's samples as the device stores them, and an archive that names them by their
        // device hash and size, as a backup made from the device does.
        const auto first = run (archive (bothSamples()), [] (auto& dialog) {
            dialog.accept ({ { "/samples/drums/kick", "Samples/samples/drums/kick.wav", 9664 }, { "/samples/drums/pad", "Samples/samples/drums/pad.wav", 9664 } });
        });
        // Stops here on failure, because the stored samples are dereferenced below and would not
        // exist.
        if (first->status.load() != FerrinTaskStatus::done)
        {
            ADD_FAILURE() << "the first restore failed: " << first->getMessage();
            return {};
        }
        const auto kick = *sim.sampleFile (kickPath), pad = *sim.sampleFile (padPath);
        const auto described = [] (const char* name, const Bytes& bytes) {
            // The hash is taken over the bytes as the device stores them, which is what lets later
            // restores recognise a sample already there.
            return norvane::cloud::model::Sample { name, std::to_string (norvane::midi_rpc::StreamingFileHash (bytes).getValue()), static_cast<int64_t> (bytes.size()) };
        };
        const auto backup = archive (std::vector { described ("Samples/samples/drums/kick.wav", kick), described ("Samples/samples/drums/pad.wav", pad) });

        // As long as the original but with other content, so a comparison of sizes alone would
        // take it for the backup's kick.
        const Bytes userTake (kick.size(), 7);
        if (! sim.putSampleFile (kickPath, userTake))
        {
            ADD_FAILURE() << "the user's take was not stored";
            return {};
        }
        // choice is a pointer to a member, so one lambda can press either radio button; OK then
        // confirms it.
        const auto answer = [choice] (ImportProjectsWithSamplesComponent& dialog) {
            (dialog.*choice).triggerClick();
            dialog.okButton.triggerClick();
        };

        // Forgets the requests of the first restore, so that the counts below belong to the second
        // alone.
        sim.clearRequestLog();
        const auto second = run (backup, answer, 2);
        EXPECT_EQ (second->status.load(), FerrinTaskStatus::done) << second->getMessage();
        EXPECT_EQ (second->getMessage(), "Other samples had their names, written beside them: /samples/drums/kick(2)");
        EXPECT_EQ (sim.sampleFile (kickPath), userTake);
        EXPECT_EQ (sim.sampleFile (besidePath), kick);
        EXPECT_EQ (sim.sampleFile (padPath), pad);
        // Just the kick is written, under its new name: the pad on the device still has the hash
        // and size listed in the backup.
        EXPECT_EQ (sim.requestCount (sampleWriteOpen), 1);
        EXPECT_EQ (sim.slot ("/projects/2")->content, payload);

        sim.clearRequestLog();
        // Slot 3 is used because the first two are filled. The kick's own name still holds the
        // user's take, so the restore has to find the backup's copy under kick(2) and must not add
        // a kick(3).
        const auto third = run (backup, answer, 3);
        EXPECT_EQ (third->status.load(), FerrinTaskStatus::done) << third->getMessage();
        EXPECT_EQ (third->getMessage(), "");
        EXPECT_EQ (sim.sampleFile (besidePath), kick);
        EXPECT_FALSE (sim.sampleFile ("/samples/drums/kick(3)").has_value());
        EXPECT_EQ (sim.requestCount (sampleWriteOpen), 0);
        EXPECT_EQ (sim.slot ("/projects/3")->content, payload);
        // Returned so that the tests can compare the kick once more. The early exits return an
        // empty value, which does not match a stored sample.
        return userTake;
    }
};

TEST_F (ChangedSampleRestoreTest, ImportAllSamples)
{
    // With all samples chosen, a sample of the user's must still not be overwritten.
    const auto usersTake = restoreTwiceAfterTheUserChangedTheKick (&ImportProjectsWithSamplesComponent::allSamplesButton);
    EXPECT_EQ (sim.sampleFile ("/samples/drums/kick"), usersTake);
}

TEST_F (ChangedSampleRestoreTest, ImportOnlyMissingSamples)
{
    // A name in use does not mean that the sample is present: the backup's kick counts as missing,
    // since the content under its name differs.
    const auto usersTake = restoreTwiceAfterTheUserChangedTheKick (&ImportProjectsWithSamplesComponent::onlyMissingButton);
    EXPECT_EQ (sim.sampleFile ("/samples/drums/kick"), usersTake);
}

// Every name beside a changed sample is taken by other samples: that sample is not sent, the rest
// of the restore is, and the row names what was left out.
TEST_F (RestoreJobTest, ASampleWithoutAFreeNameIsLeftOutAndTheRowSaysSo)
{
    const Bytes other { 1, 2, 3, 4 };
    sim.putSampleFile ("/samples/drums/kick", other);
    // Fills kick(2) up to kick(maxNamesBeside), all the names that would be tried; numbering
    // starts at 2 because the plain name counts as the first.
    for (int n = 2; n <= maxNamesBeside; ++n)
        sim.putSampleFile ("/samples/drums/kick(" + std::to_string (n) + ")", other);
    const auto t = run (archive (bothSamples()), [] (auto& dialog) {
        dialog.accept ({ { "/samples/drums/kick", "Samples/samples/drums/kick.wav", 9664 }, { "/samples/drums/pad", "Samples/samples/drums/pad.wav", 9664 } });
    });
    // The task counts as done although a sample is missing, so its message is what tells the user
    // about it.
    EXPECT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
    EXPECT_EQ (t->getMessage(), "Not sent: /samples/drums/kick (other samples have that name and the names beside it)");
    EXPECT_EQ (sim.sampleFile ("/samples/drums/kick"), other);
    EXPECT_TRUE (sim.sampleFile ("/samples/drums/pad").has_value());
    // The single write is the pad; for the kick none was opened.
    EXPECT_EQ (sim.requestCount (sampleWriteOpen), 1);
    EXPECT_EQ (sim.slot ("/projects/1")->content, payload);
}
