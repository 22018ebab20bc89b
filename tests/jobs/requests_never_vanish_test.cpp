// Every request the user makes shows up in the queue: as the tasks that do the work, or as a
// failed task that says why nothing can be done. Through the facade, the manager and the
// simulator on virtual MIDI ports.

#include <gtest/gtest.h>

#include "crafted_zip.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::pumpUntil;

namespace
{
// One row of the queue as the user reads it.
struct QueueRow
{
    // These are the task's name, status text and message. The defaulted comparison covers all
    // three, so a test row has to match the wording exactly.
    juce::String name, status, info;
    bool operator== (const QueueRow&) const = default;
};

// GoogleTest prints rows through this operator when a comparison fails; without it the report
// would show raw bytes.
std::ostream& operator<< (std::ostream& os, const QueueRow& row)
{
    return os << "{" << row.name << " | " << row.status << " | " << row.info << "}";
}

// A mono ramp of 300 frames, rising from 0 to 0.299, as the bytes of a 16-bit WAV file: small, but
// real audio that can be sent.
std::string wavBytes()
{
    const auto wav = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (1, 300, [] (int, int i) { return 0.001f * static_cast<float> (i); }), 48000.0, 16);
    return std::string (static_cast<const char*> (wav.getData()), wav.getSize());
}

// The slot is marked as in use as well as filled, so that a search for an empty slot passes it by.
ferrin::testing::SimulatedSlot takenSlot()
{
    ferrin::testing::SimulatedSlot slot;
    slot.name = "taken";
    slot.content = { 1, 2, 3 };
    slot.inUse = true;
    return slot;
}

// A simulated device whose project slots and sound banks are all full, joined to a job stack and a
// scratch folder. Requests for audio can still succeed, while projects and sounds find no place.
struct RequestsNeverVanish : ::testing::Test
{
    RequestsNeverVanish()
    {
        stack.sim.addSampleFolder ("/samples");
        // Data stores without a free slot.
        const ferrin::testing::SimulatorConfig defaults;
        // Slots are numbered from 1, so the last one is projectSlots itself. Leaving one free
        // would let the project request succeed and change its expected row.
        for (int i = 1; i <= defaults.projectSlots; ++i)
            stack.sim.setSlot ("/projects", i, takenSlot());
        for (const auto& bank : defaults.soundBanks)
            for (int i = 1; i <= defaults.slotsPerBank; ++i)
                stack.sim.setSlot ("/soundbanks/" + bank, i, takenSlot());
        // Connecting comes last, when the simulator already holds its folder and its full slots.
        // The test checks that the result is not 0 before it makes requests.
        device = stack.connectSimulator();
    }

    // The parent folder is made first, because relative may name a folder that does not exist yet,
    // as "Docs/notes.txt" does.
    juce::File fileWith (const juce::String& relative, const void* data, size_t size)
    {
        const auto f = scratch / relative;
        f.getParentDirectory().createDirectory();
        f.replaceWithData (data, size);
        return f;
    }

    juce::File zipOf (const juce::String& name, const std::vector<crafted_zip::Entry>& entries)
    {
        const auto zip = crafted_zip::zip (entries);
        return fileWith (name, zip.getData(), zip.getSize());
    }

    // Rows are read once every task has ended, since status and message change while a task runs.
    // EXPECT_TRUE is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    std::vector<QueueRow> rowsOnceEnded()
    {
        EXPECT_TRUE (pumpUntil ([&] { return stack.allTasksEnded(); }));
        std::vector<QueueRow> rows;
        for (const auto& task : stack.manager().getTasks())
            rows.push_back ({ task->getName(), task->getStatusText(), task->getMessage() });
        return rows;
    }

    // Members are destroyed in reverse order: the stack with its jobs goes first, while the
    // scratch folder they read from still exists.
    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
};

// Each case makes one request through the facade and compares the whole queue with the expected
// rows, so a missing row, an extra row or a different reason fails the test.
TEST_F (RequestsNeverVanish, EachRequestIsQueuedOrShownFailedWithItsReason)
{
    ASSERT_NE (device, 0);
    const auto audio = wavBytes();
    const std::string text = "just some text";
    // The sample's bytes are intact and the declared CRC-32 is what disagrees with them. The
    // expected message holds both values, the computed one padded to eight hexadecimal digits.
    auto damaged = crafted_zip::Entry { "snare.wav", audio, false };
    damaged.declaredCrc = 0x12345678;

    // The fixture is passed in as an argument, so each request can write the files it needs just
    // before it uses them. The lambdas hold references to locals of this test and must not outlive
    // it.
    struct Case
    {
        const char* name;
        std::function<void (FerrinAPI&, RequestsNeverVanish&, int device)> request;
        std::vector<QueueRow> rows;
    };
    const Case cases[] = {
        { "an empty package",
          [] (FerrinAPI& api, RequestsNeverVanish& t, int d) { api.sendSpecialFile (Locurl::fromFile (t.zipOf ("empty.zip", {})), { d, "/samples", "" }); },
          { { "empty.zip", "Failed", "The package holds no files" } } },
        { "a package of 0 bytes",
          [] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              // A file without a single byte, unlike the empty package above, which is a valid
              // archive with no entries. The two are told apart by their messages.
              const auto zero = t.scratch / "zero.zip";
              zero.create();
              api.sendSpecialFile (Locurl::fromFile (zero), { d, "/samples", "" });
          },
          { { "zero.zip", "Failed", "The package is empty (0 bytes)" } } },
        { "a package of plain text",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("text.zip", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "text.zip", "Failed", "The package is not a zip archive" } } },
        { "a package without audio",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              api.sendSpecialFile (Locurl::fromFile (t.zipOf ("notes.zip", { { "readme.txt", text } })), { d, "/samples", "" });
          },
          { { "notes.zip", "Failed", "The package holds no audio file" } } },
        { "a package with a damaged sample beside a good one",
          [&] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              // Damage to one entry must not take its neighbour along: the good sample is sent and
              // the damaged one gets a failed row of its own.
              api.sendSpecialFile (Locurl::fromFile (t.zipOf ("kit.zip", { { "kick.wav", audio }, damaged })), { d, "/samples", "" });
          },
          { { "kick.wav", "Done", "" },
            { "snare.wav", "Failed", "The archive entry \"snare.wav\" is damaged: its CRC-32 is " + juce::String::toHexString (norvane::computeCrc32 (0, audio.data(), audio.size())).paddedLeft ('0', 8) + ", not the 12345678 it declares" } } },
        { "a file the device takes in no form",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("notes.txt", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "notes.txt", "Failed", "Not a file the device takes: only audio, SysEx, preset, package, project and sound files are sent" } } },
        { "a folder without a file to send, dropped",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              t.fileWith ("Docs/notes.txt", text.data(), text.size());
              api.sendSpecialFilesInFolder (Locurl::fromFile (t.scratch / "Docs"), { d, "/samples", "" });
          },
          { { "Docs", "Failed", "Nothing to send: the folder holds no file the device takes" } } },
        { "a folder without a file to copy, dragged onto the device",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              t.fileWith ("Papers/notes.txt", text.data(), text.size());
              const auto folder = Locurl::fromFile (t.scratch / "Papers");
              // The last path is the dragged folder itself, so this goes through copying, which
              // looks for preset files and gives another reason than the dropped folder above.
              api.copy (folder, { d, "/samples", folder.path });
          },
          { { "Papers", "Failed", "Nothing to copy: the folder holds no preset file" } } },
        { "a project while every project slot is taken",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("song.mrprj", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "song.mrprj", "Failed", "No empty project slots" } } },
        { "a sound while every bank is full",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("bass.mrsnd", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "bass.mrsnd", "Failed", "All banks are full" } } },
        { "a project while the device refuses to list its projects",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              // A refused listing must not be mistaken for a full device, although the slots are
              // full here too; the reason names the folder that could not be listed.
              t.stack.sim.addFault (ferrin::testing::dataListCommand, ferrin::testing::Fault::refusal());
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("song.mrprj", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "song.mrprj", "Failed", "The device refused to list /projects" } } },
        { "a sound while the device refuses to list a bank",
          [&text] (FerrinAPI& api, RequestsNeverVanish& t, int d) {
              // The fault is set for the second list request, and the row names bank A as the
              // folder refused.
              t.stack.sim.addFault (ferrin::testing::dataListCommand, ferrin::testing::Fault::refusal(), 2);
              api.sendSpecialFile (Locurl::fromFile (t.fileWith ("bass.mrsnd", text.data(), text.size())), { d, "/samples", "" });
          },
          { { "bass.mrsnd", "Failed", "The device refused to list /soundbanks/A" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one queue, so the rows of the case before must be gone first. Clearing
        // is waited for, because a request made earlier could mix its row with old ones.
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));

        c.request (*stack.api, *this, device);
        // The comparison covers order too: a package with two samples must show them in the order
        // of its entries.
        EXPECT_EQ (rowsOnceEnded(), c.rows);
    }
}
} // namespace
