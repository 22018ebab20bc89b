// Uploads that end early, on a device that drops an unfinished writer's bytes at close and on one
// that keeps them: nothing is left that looks like the whole upload, and what was there before the
// upload is never taken away by the clean-up.

#include <gtest/gtest.h>

#include "simulated_device.h"

using namespace transfer_tests;
using ferrin::testing::SimulatedSlot;

namespace
{
// Uploads a byte pattern to a simulated device, stops the transfer through the progress callback,
// then reads back what the simulator holds and which requests it logged. The store value picks the
// path and the calls that write, seed and read back, so one test body can run over the three
// stores. Old content has to be in place before the upload starts. The last two tests find the
// close request in the log and compare its size with one chunk.
const char* nameOf (Store store)
{
    switch (store)
    {
        case Store::sampleFiles: return "sample file";
        case Store::rawFiles: return "raw file";
        case Store::dataSlots: return "slot";
    }
    return "";
}

// The slot path must name the slot that putOldContent fills, index 1 under /projects. Sample and
// raw files share one path, as each simulated device sees only one store.
const std::string destination (Store store)
{
    return store == Store::dataSlots ? "/projects/1" : "/up.bin";
}

// Ends the upload after its first chunk, as a user's cancel does.
RpcCallResult abortedUpload (RpcDevice& device, Store store, const std::vector<uint8_t>& bytes)
{
    // The flag is assigned on each call, so a report with 0 bytes done lets the upload go on and
    // the first report above 0 stops it.
    const ProgressCallback abortAfterFirstChunk = [] (const ProgressInfo& p, bool& abort) { abort = p.bytesDone > 0; };
    switch (store)
    {
        case Store::sampleFiles: return device.writeSampleFile (destination (store), bytes, abortAfterFirstChunk);
        case Store::rawFiles: return device.writeRawFile (destination (store), bytes, abortAfterFirstChunk);
        case Store::dataSlots: return device.writeDataFile (destination (store), bytes, abortAfterFirstChunk);
    }
    return {};
}

void putOldContent (DeviceSimulator& sim, Store store, const std::vector<uint8_t>& bytes)
{
    switch (store)
    {
        case Store::sampleFiles: ASSERT_TRUE (sim.putSampleFile (destination (store), bytes)); break;
        case Store::rawFiles: ASSERT_TRUE (sim.putRawFile (destination (store), bytes)); break;
        case Store::dataSlots: sim.setSlot ("/projects", 1, { "Old", bytes, SimulatedSlot::readable | SimulatedSlot::writable, true }); break;
    }
}

// What the device holds at the destination: no value for nothing (or an empty slot).
std::optional<std::vector<uint8_t>> held (DeviceSimulator& sim, Store store)
{
    switch (store)
    {
        case Store::sampleFiles: return sim.sampleFile (destination (store));
        case Store::rawFiles: return sim.rawFile (destination (store));
        case Store::dataSlots:
        {
            const auto slot = sim.slot (destination (store));
            // A slot that exists but is not in use counts as nothing, so the slot case compares
            // with the same empty optional as a missing file.
            if (! slot || ! slot->inUse)
                return std::nullopt;
            return slot->content;
        }
    }
    return std::nullopt;
}

std::string describe (const std::optional<std::vector<uint8_t>>& content)
{
    return content ? std::to_string (content->size()) + " bytes" : std::string ("nothing");
}
} // namespace

TEST (UnfinishedUpload, LeavesNothingThatPassesForTheUploadAndKeepsWhatWasThereBefore)
{
    // The upload has to be longer than one chunk, or stopping after the first would leave it
    // complete. The old content has another length, 3000 against 20000 bytes, so the two cannot
    // compare equal.
    const auto upload = patternBytes (20000);
    const auto old = patternBytes (3000, 9);
    for (const bool keepsPartial : { false, true })
        for (const auto store : { Store::sampleFiles, Store::rawFiles, Store::dataSlots })
            for (const bool hadContent : { false, true })
            {
                SimulatorConfig config;
                config.keepPartialUploads = keepsPartial;
                // Each of the 12 combinations gets a new device, so no content, handle or logged
                // request carries over. The configuration must be filled in before this, as the
                // constructor takes it.
                SimulatedDevice d (config);
                if (hadContent)
                    putOldContent (d.sim, store, old);
                const auto trace = std::string (nameOf (store)) + (keepsPartial ? ", device keeps partial data" : ", device drops partial data")
                    + (hadContent ? ", old content at the destination" : ", empty destination");
                SCOPED_TRACE (trace);

                const auto result = abortedUpload (*d.device, store, upload);
                EXPECT_FALSE (result.ok);
                EXPECT_EQ (result.error, "Ferrin aborted");
                const auto after = held (d.sim, store);
                std::cout << "[ listed ] " << trace << ": " << describe (after) << std::endl;

                EXPECT_NE (after, std::optional<std::vector<uint8_t>> (upload));
                // A device that keeps partial data must end with nothing at the destination, even
                // where old content was put. One that drops it must still hold the 3000 old bytes,
                // or nothing if the destination was empty.
                if (keepsPartial)
                    EXPECT_EQ (after, std::nullopt) << "the kept part was not removed";
                else
                    EXPECT_EQ (after, hadContent ? std::optional<std::vector<uint8_t>> (old) : std::nullopt) << "the clean-up took what was there";
                EXPECT_TRUE (d.sim.openHandles().empty());
            }
}

// An abort seen right after the device took a chunk: the close counts that chunk too.
TEST (UnfinishedUpload, TheCloseAfterAnAbortCountsTheChunkJustTaken)
{
    const auto upload = patternBytes (20000);
    const ProgressCallback abortAtOnce = [] (const ProgressInfo&, bool& abort) { abort = true; };
    for (const auto store : { Store::sampleFiles, Store::rawFiles })
    {
        SCOPED_TRACE (nameOf (store));
        SimulatedDevice d;
        const auto result = store == Store::sampleFiles ? d.device->writeSampleFile ("/up.bin", upload, abortAtOnce)
                                                        : d.device->writeRawFile ("/up.bin", upload, abortAtOnce);
        EXPECT_EQ (result.error, "Ferrin aborted");
        const uint8_t closeCommand = store == Store::sampleFiles ? 0x41 : 0x44;
        // Stays empty if no close request is found, so a missing close fails the comparison
        // instead of passing as a size. If several match, the last one counts.
        std::optional<uint32_t> closedWith;
        for (const auto& logged : d.sim.requests())
            if (logged.id == closeCommand)
                closedWith = store == Store::sampleFiles ? MidiRpcFsSampleCloseFileWriterRequest { MidiRpcMessage (logged.bytes) }.size
                                                         : MidiRpcFsRawCloseFileWriterRequest { MidiRpcMessage (logged.bytes) }.size;
        EXPECT_EQ (closedWith, static_cast<uint32_t> (d.device->getFileChunkSizeMax()));
    }
}

// The close of an unfinished writer tells the device how much arrived, not the announced size.
TEST (UnfinishedUpload, TheCloseCarriesTheBytesThatArrived)
{
    SimulatedDevice d;
    const auto upload = patternBytes (20000);
    EXPECT_FALSE (abortedUpload (*d.device, Store::sampleFiles, upload).ok);
    // Zero remains if no close is logged, and that does not match a chunk size either.
    uint32_t closedWith = 0;
    for (const auto& logged : d.sim.requests())
        if (logged.id == 0x41)
            closedWith = MidiRpcFsSampleCloseFileWriterRequest { MidiRpcMessage (logged.bytes) }.size;
    EXPECT_EQ (closedWith, static_cast<uint32_t> (d.device->getFileChunkSizeMax()));
}
