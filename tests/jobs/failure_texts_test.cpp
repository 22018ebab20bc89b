// What the queue's rows say when a job ends other than as asked: the real count and limit of an
// archive, the real compression method, "Cancelled" for the user's cancel, the file a saved slot
// became, and how far a failed transfer got. The whole stack against the device simulator.

#include <gtest/gtest.h>

#include "crafted_zip.h"
#include "device_api/device_sample_format.h"
#include "jobs/device_payload.h"
#include "jobs/sample_block.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::pumpUntil;

namespace
{
// Both upload cases hang their faults on this request number, and the cancelled one also counts it
// to tell when data is moving.
constexpr uint8_t sampleWriteChunk = 0x46;

// A ZIP64 archive of `count` central records (nameless, as only the count matters here) whose
// classic end record holds 65535 and the directory's real offset, as zip writers make it.
juce::MemoryBlock zip64WithEntries (uint64_t count)
{
    juce::MemoryOutputStream out;
    // JUCE writes these little-endian, as ZIP wants. The casts only change the sign: 0xffff goes
    // through short as -1 and lands as the bytes FF FF.
    const auto put16 = [&] (uint32_t v) { out.writeShort (static_cast<short> (v)); };
    const auto put32 = [&] (uint32_t v) { out.writeInt (static_cast<int> (v)); };
    const auto put64 = [&] (uint64_t v) { out.writeInt64 (static_cast<juce::int64> (v)); };
    for (uint64_t i = 0; i < count; ++i)
    {
        // The signature and 42 zero bytes make 46, the fixed part of a central record. The zeros
        // include the name, extra and comment lengths, so the next record follows at once: 3
        // entries take 138 bytes.
        put32 (0x02014b50);
        out.writeRepeatedByte (0, 42);
    }
    // Read before the end records are added. The directory starts at byte 0, so this size is also
    // the offset of the ZIP64 end record, and the locator below uses it as that.
    const auto directorySize = static_cast<uint64_t> (out.getPosition());
    put32 (0x06064b50); // the ZIP64 end record
    // The bytes that follow this field: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 = 44. The signature and the
    // field itself are not counted.
    put64 (44);
    put16 (45);
    put16 (45);
    put32 (0);
    put32 (0);
    put64 (count);
    put64 (count);
    put64 (directorySize);
    put64 (0);
    put32 (0x07064b50); // its locator
    put32 (0);
    put64 (directorySize);
    put32 (1);
    put32 (0x06054b50); // the classic end record
    put16 (0);
    put16 (0);
    // Both classic counts hold the 65535 marker even for 3 entries, so a reader learns the real
    // count only from the ZIP64 record.
    put16 (0xffff);
    put16 (0xffff);
    put32 (static_cast<uint32_t> (directorySize));
    put32 (0);
    put16 (0);
    return out.getMemoryBlock();
}

// One entry whose method field, in its local header and its central record, says `method`.
juce::MemoryBlock zipWithMethod (uint16_t method)
{
    auto archive = crafted_zip::zip ({ { "snare.wav", "not data of any known method", false } });
    auto* bytes = static_cast<uint8_t*> (archive.getData());
    // The only entry's local header starts at byte 0 and has its method at offset 8. Only the low
    // byte is written here and below, so `method` must stay under 256.
    bytes[8] = static_cast<uint8_t> (method);
    // In the central record the method sits at offset 10. The bound keeps that write inside the
    // block, and the local header does not match, as its signature ends in 3, 4.
    for (size_t i = 0; i + 10 < archive.getSize(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            bytes[i + 10] = static_cast<uint8_t> (method);
    return archive;
}

struct FailureTextsTest : ::testing::Test
{
    void SetUp() override
    {
        stack.sim.addSampleFolder ("/samples");
        device = stack.connectSimulator();
        ASSERT_NE (device, 0);
        // The connection completes through messages, so a test starts only once the device is
        // registered and its stereo support has a value type other than 0.
        ASSERT_TRUE (pumpUntil ([&] {
            const auto connected = stack.registry.getDevice (device).lock();
            return connected != nullptr && connected->getStereoSupportInfo().valueType != 0;
        }));
    }

    // Every task listed has ended; false when fewer than `count` were listed.
    bool allEnded (size_t count)
    {
        // Queuing returns before the task is listed. Without the count, a look at a still empty
        // queue could pass for a finished one.
        return pumpUntil ([&] { return stack.manager().getTasks().size() >= count && stack.allTasksEnded(); });
    }

    juce::File wave (const juce::String& name, int frames)
    {
        const auto file = scratch / name;
        // A ramp from 0 to 0.099 that repeats each 100 frames, the same in both channels. At 16
        // bits a frame is 4 bytes, so 200000 frames give an upload of about 800 kB.
        ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (2, frames, [] (int, int i) { return 0.001f * static_cast<float> (i % 100); }),
                                       48000.0, 16);
        return file;
    }

    // Declared before the stack and so destroyed after it: the files outlive the jobs that may
    // still read them.
    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
};

// The row's name shows how far the unpacking got. An archive that cannot be read gives one row
// under the package's name, while one that opens but holds an unusable entry gives a row under the
// entry's name.
TEST_F (FailureTextsTest, APackageThatCannotBeUnpackedSaysWhy)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String row;
        juce::String message;
    };
    const Case cases[] = {
        { "many.zip", zip64WithEntries (70000), "many.zip", "The package cannot be read: The archive holds 70000 entries, more than the 20000 allowed" },
        { "few64.zip", zip64WithEntries (3), "few64.zip", "The package cannot be read: The archive is in the ZIP64 format, which cannot be read" },
        { "lzma.zip", zipWithMethod (14), "snare.wav",
          "The archive entry \"snare.wav\" is compressed with method 14, which cannot be unpacked (only stored and deflated entries can)" },
        { "bzip2.zip", zipWithMethod (12), "snare.wav",
          "The archive entry \"snare.wav\" is compressed with method 12, which cannot be unpacked (only stored and deflated entries can)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto package = scratch / c.name;
        ASSERT_TRUE (package.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        stack.api->sendSpecialFile (Locurl::fromFile (package), { device, "/samples", "" });
        ASSERT_TRUE (allEnded (1));
        const auto tasks = stack.manager().getTasks();
        ASSERT_EQ (tasks.size(), 1u);
        EXPECT_EQ (tasks[0]->getName(), c.row);
        EXPECT_EQ (tasks[0]->getStatusText(), "Failed");
        EXPECT_EQ (tasks[0]->getMessage(), c.message);
        // The next case expects exactly one row and takes tasks[0], so the old row must be gone
        // before it starts.
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
    }
}

TEST_F (FailureTextsTest, AnEndedTransferSaysWhatHappened)
{
    stack.sim.addDataFolder ("/samples");
    for (int slot = 1; slot <= 2; ++slot)
        stack.sim.setSlot ("/samples", slot,
                           ferrin::testing::SimulatedSlot { "", buildDevicePayload (encodeSampleBlock ("x", std::vector<float> (100, 0.1f))),
                                                            ferrin::testing::SimulatedSlot::readable | ferrin::testing::SimulatedSlot::writable, true });
    const auto saved = scratch / "saved";
    ASSERT_TRUE (saved.createDirectory());

    struct Case
    {
        const char* name;
        std::function<void()> start;
        juce::String status;
        juce::String message;
        bool movedSomething; // the row keeps a progress and a speed above 0
    };
    const Case cases[] = {
        { "an upload the user cancels",
          [&] {
              // Late answers keep the upload running long enough for the cancel to meet it on its
              // way.
              stack.sim.addFault (sampleWriteChunk, Fault::lateAnswer (30), 1, ferrin::testing::FaultPlan::everyOccurrence);
              stack.api->copy (Locurl::fromFile (wave ("long.wav", 200000)), { device, "/samples", "" });
              // Several chunks must have gone out before the cancel, or the row would have no
              // progress or speed to keep.
              ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (sampleWriteChunk) >= 5; }));
              stack.api->removeTask (0);
          },
          "Cancelled", "Cancelled", true },
        { "an upload the device refuses part way",
          [&] {
              // The refusal repeats, so the retries run into it too and the row ends with the
              // retry message instead of the device's "No room".
              stack.sim.addFault (sampleWriteChunk, Fault::refusal ("No room"), 12, ferrin::testing::FaultPlan::everyOccurrence);
              stack.api->copy (Locurl::fromFile (wave ("short.wav", 60000)), { device, "/samples", "" });
          },
          "Failed", "Too many retries. /samples/short", true },
        { "a nameless slot saved where an untitled.wav is",
          [&] {
              // The slot has no name and is saved as "untitled". With that file already there the
              // save goes to untitled(2).wav, and the taken file's name must not be the one
              // reported.
              ASSERT_TRUE (saved.getChildFile ("untitled.wav").replaceWithText ("taken"));
              stack.api->upload (device, "/samples/2", saved.getFullPathName().toStdString(), true);
          },
          "Done", "Saved as: untitled (file untitled(2).wav)", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The faults are set to repeat and would otherwise reach into the next case's transfer.
        stack.sim.clearFaults();
        c.start();
        ASSERT_TRUE (allEnded (1));
        const auto tasks = stack.manager().getTasks();
        ASSERT_EQ (tasks.size(), 1u);
        EXPECT_EQ (tasks[0]->getStatusText(), c.status);
        EXPECT_EQ (tasks[0]->getMessage(), c.message);
        if (c.movedSomething)
        {
            EXPECT_GT (tasks[0]->progress.load(), 0.0f);
            EXPECT_GT (tasks[0]->speed.load(), 0.0f);
        }
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
    }
}
} // namespace
