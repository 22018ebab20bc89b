// Whole-file transfers against the simulated device: what goes up comes back, in the chunks the
// device takes, and no reader or writer stays open.

#include <gtest/gtest.h>

#include "device_api/device_sample_format.h"
#include "device_api/streaming_file_hash.h"
#include "simulated_device.h"
#include "testing/log_capture.h"

using namespace transfer_tests;

namespace
{
// Writes to one fixed place per store, the same one download() reads, so the two must be changed
// together.
RpcCallResult upload (RpcDevice& device, Store store, const std::vector<uint8_t>& bytes)
{
    switch (store)
    {
        case Store::sampleFiles: return device.writeSampleFile ("/up.bin", bytes, {});
        case Store::rawFiles: return device.writeRawFile ("/up.bin", bytes, {});
        case Store::dataSlots: return device.writeDataFile ("/projects/1", bytes, {});
    }
    // Each store returns from the switch; this only gives the compiler a value for the path after
    // it.
    return {};
}

// Counterpart of upload(): fetches from the same place into the caller's vector.
RpcCallResult download (RpcDevice& device, Store store, std::vector<uint8_t>& bytes)
{
    switch (store)
    {
        case Store::sampleFiles: return device.readSampleFile ("/up.bin", bytes, {});
        case Store::rawFiles: return device.readRawFile ("/up.bin", bytes, {});
        // The size passed is the vector's capacity, which is 0 in practice for the fresh vector
        // the round trip hands in. The whole slot is still expected back, so with this flag false
        // the figure does not limit the download.
        case Store::dataSlots: return device.readDataFile ("/projects/1", bytes, static_cast<int> (bytes.capacity()), false, {});
    }
    return {};
}
} // namespace

TEST (TransferRoundTrip, EveryStoreGivesBackWhatWasWrittenWithNoHandleLeftOpen)
{
    // The simulator's chunk is 8192 bytes: sizes around one and several chunks.
    const std::vector<size_t> sizes { 1, 8191, 8192, 8193, 70000 };
    // Each combination gets a device of its own, so a file or handle left by one cannot affect the
    // next.
    for (const auto store : { Store::sampleFiles, Store::rawFiles, Store::dataSlots })
        for (const auto size : sizes)
        {
            SCOPED_TRACE (testing::Message() << "store " << static_cast<int> (store) << ", " << size << " bytes");
            SimulatedDevice d;
            // The pattern's i >> 8 term makes neighbouring 8192 byte chunks differ by 32 in every
            // byte, so a swapped or repeated chunk shows. At 70000 bytes there are eight full
            // chunks and one of 4464.
            const auto sent = patternBytes (size);
            const auto written = upload (*d.device, store, sent);
            ASSERT_TRUE (written.ok) << written.error;
            std::vector<uint8_t> received;
            const auto read = download (*d.device, store, received);
            ASSERT_TRUE (read.ok) << read.error;
            EXPECT_EQ (received, sent);
            EXPECT_TRUE (d.sim.openHandles().empty());
        }
}

TEST (TransferRoundTrip, DataPartsGoOutInChunksWhoseIndexRunsOnAcrossParts)
{
    SimulatorConfig config;
    // The size the simulator works with and the size it tells the client are set separately, and
    // have to agree.
    config.fileChunkSizeMax = 32768;
    config.queryAnswers["midi.rpc_file_chunk_size_max"] = SimulatorConfig::uintAnswer (32768);
    SimulatedDevice d (config);

    const auto first = patternBytes (5, 1), empty = std::vector<uint8_t> {}, third = patternBytes (70000, 2);
    // The parts are passed as pointers, so the vectors must outlive the call.
    ASSERT_TRUE (d.device->writeDataFile ("/projects/2", { &first, &empty, &third }, {}).ok);

    struct Chunk
    {
        uint32_t index, length;
    };
    // Chunks do not span parts: the 5 bytes go out alone as chunk 0, the empty part sends nothing
    // and takes no index, and 70000 = 2 * 32768 + 4464 gives chunks 1 to 3.
    const std::vector<Chunk> expected { { 0, 5 }, { 1, 32768 }, { 2, 32768 }, { 3, 4464 } };
    std::vector<Chunk> sent;
    uint32_t closeCount = 0;
    // The fixture cleared the log after the handshake, so these requests come from the write
    // alone.
    for (const auto& logged : d.sim.requests())
    {
        if (logged.id == 0x58)
        {
            const MidiRpcDataWritePartialRequest request { MidiRpcMessage (logged.bytes) };
            sent.push_back ({ request.chunkIndex, request.length });
        }
        if (logged.id == 0x59)
            closeCount = MidiRpcDataWriteCloseRequest { MidiRpcMessage (logged.bytes) }.count;
    }
    // Stops here on a mismatch, since the loop below indexes both vectors by the expected count.
    ASSERT_EQ (sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (sent[i].index, expected[i].index) << i;
        EXPECT_EQ (sent[i].length, expected[i].length) << i;
    }
    // Four chunks went out, yet the close carries 3: it is not the number of chunks.
    EXPECT_EQ (closeCount, 3u);

    auto whole = first;
    whole.insert (whole.end(), third.begin(), third.end());
    EXPECT_EQ (d.sim.slot ("/projects/2")->content, whole);
}

TEST (TransferRoundTrip, EmptyFilesAndSlots)
{
    SimulatedDevice d;
    ferrin::testing::ScopedLogCapture log;

    // An empty sample file: written by opening and closing the writer; read back it is a failure
    // with its reason (a sample file holds at least its header), and its reader is closed again.
    ASSERT_TRUE (d.device->writeSampleFile ("/empty", {}, {}).ok);
    // No chunk request may go out for an empty file, only those that open and close the writer.
    EXPECT_EQ (d.sim.requestCount (0x46), 0);
    ASSERT_TRUE (d.sim.sampleFile ("/empty").has_value());
    std::vector<uint8_t> bytes;
    const auto read = d.device->readSampleFile ("/empty", bytes, {});
    EXPECT_FALSE (read.ok);
    EXPECT_EQ (read.error, "The sample file is empty");
    EXPECT_EQ (d.sim.requestCount (0x36), 0);

    // An empty raw file downloads as an empty file.
    ASSERT_TRUE (d.device->writeRawFile ("/empty", {}, {}).ok);
    // The argument empties the vector before passing it on, so nothing from the read above can be
    // left in it.
    const auto raw = d.device->readRawFile ("/empty", bytes = {}, {});
    EXPECT_TRUE (raw.ok) << raw.error;
    EXPECT_TRUE (bytes.empty());
    EXPECT_EQ (d.sim.requestCount (0x37), 0);
    EXPECT_TRUE (d.sim.openHandles().empty());

    // A slot in use without content is a success with no bytes.
    d.sim.setSlot ("/projects", 3, { "E", {}, ferrin::testing::SimulatedSlot::readable, true });
    // Filled beforehand, so that finding it empty proves the call cleared it.
    bytes = { 1, 2, 3 };
    const auto slot = d.device->readDataFile ("/projects/3", bytes, 0, true, {});
    EXPECT_TRUE (slot.ok) << slot.error;
    EXPECT_TRUE (bytes.empty());
    EXPECT_TRUE (d.sim.openHandles().empty());
}

// A device that never answers the chunk-size query is read with the system's fallback chunk size.
TEST (TransferRoundTrip, ADeviceWithoutAChunkSizeAnswerServesTheFallbackChunks)
{
    SimulatorConfig config;
    // Only the answer is removed; the simulator's own chunk size stays as configured.
    config.queryAnswers.erase ("midi.rpc_file_chunk_size_max");
    SimulatedDevice d (config);
    // Checked before the transfer, so that the read below is known to run with the fallback.
    ASSERT_EQ (d.device->getFileChunkSizeMax(), 32768);
    const auto sent = patternBytes (70000);
    // Stored directly in the simulator, so only the read is put to the test.
    ASSERT_TRUE (d.sim.putSampleFile ("/big.bin", sent));
    std::vector<uint8_t> received;
    const auto read = d.device->readSampleFile ("/big.bin", received, {});
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (received, sent);
}

TEST (TransferRoundTrip, LookupByContentFindsTheUploadedFile)
{
    SimulatedDevice d;
    const auto bytes = patternBytes (1000);
    ASSERT_TRUE (d.device->writeSampleFile ("/found.bin", bytes, {}).ok);
    // The same bytes lie in both stores under different names, so each lookup must answer from its
    // own store.
    ASSERT_TRUE (d.device->writeRawFile ("/raw.bin", bytes, {}).ok);

    bool found = false;
    std::string where;
    ASSERT_TRUE (d.device->fsGetFileInfoFromData (bytes, found, where).ok);
    EXPECT_TRUE (found);
    EXPECT_EQ (where, "/found.bin");
    ASSERT_TRUE (d.device->fsRawGetFileInfoFromData (bytes, found, where).ok);
    EXPECT_TRUE (found);
    EXPECT_EQ (where, "/raw.bin");

    // Same length but another seed, so every byte differs by 6 and size alone would still match.
    // found is true from the lookup before, so the call itself has to set it to false.
    ASSERT_TRUE (d.device->fsGetFileInfoFromData (patternBytes (1000, 9), found, where).ok);
    EXPECT_FALSE (found);

    // The empty vector's hash and size as the device is asked for them.
    d.sim.clearRequestLog();
    ASSERT_TRUE (d.device->fsGetFileInfoFromData ({}, found, where).ok);
    const auto requests = d.sim.requests();
    ASSERT_EQ (requests.size(), 1u);
    const MidiRpcFsSampleGetFileInfoFromHashAndSizeRequest asked { MidiRpcMessage (requests[0].bytes) };
    EXPECT_EQ (asked.hash, 0x60A568CBu);
    EXPECT_EQ (asked.size, 0u);
}

TEST (TransferRoundTrip, AnUploadedSampleComesBackWithItsRateLoopAndFrames)
{
    SimulatedDevice d;
    // Left and right alternate, so eight values make four frames. The extremes of int16_t would
    // show clipping or a lost sign.
    const std::vector<int16_t> frames { 0, 1, -1, 32767, -32768, 1234, -4321, 7 }; // four stereo frames
    ASSERT_TRUE (d.device->writeAudioBuffer ("/s.smp", frames, true, 4, 47000, 3, 1, 2, {}).ok);

    std::vector<int16_t> samples;
    bool stereo = false;
    // Every expected value differs from these starting values, so an output the call leaves unset
    // fails the test.
    int numSamples = 0, sampleRate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
    const auto read = d.device->readSampleAudio ("/s.smp", samples, stereo, numSamples, sampleRate, loopType, loopStart, loopEnd, {});
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (samples, frames);
    EXPECT_TRUE (stereo);
    // Counts frames, not the eight values in the vector.
    EXPECT_EQ (numSamples, 4);
    EXPECT_EQ (sampleRate, 47000);
    EXPECT_EQ (loopType, 3);
    EXPECT_EQ (loopStart, 1);
    EXPECT_EQ (loopEnd, 2);
}

TEST (TransferRoundTrip, AnUploadedWavMatchesItsDeviceFileByHashAndSize)
{
    SimulatedDevice d;
    const auto wav = juce::File::createTempFile (".wav");
    {
        // The block ends the writer's life before the file is read: its destructor completes the
        // WAV header and closes the stream, which it owns.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 300);
        for (int i = 0; i < 300; ++i)
            buffer.setSample (0, i, std::sin (i * 0.1f) * 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, 300);
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The source deletes the reader, as its second argument asks.
    juce::AudioFormatReaderSource source (formats.createReaderFor (wav), true);
    ASSERT_TRUE (d.device->writeAudioFile ("/w.smp", &source, {}).ok);

    const auto stored = d.sim.sampleFile ("/w.smp");
    ASSERT_TRUE (stored.has_value());
    // A 64 byte header and 300 mono samples of two bytes each.
    EXPECT_EQ (stored->size(), 64u + 600u);
    StreamingFileHash hash (*stored);
    // Hash and size are those of the stored device file while the path names the WAV, so the check
    // has to work on the WAV's device form, not on its bytes on disk.
    EXPECT_TRUE (d.device->checkIfFileMatchesHashAndSize (wav.getFullPathName(), hash.getValue(), static_cast<uint32_t> (stored->size())));
    // With the size still right, a hash off by one must be enough to refuse the match.
    EXPECT_FALSE (d.device->checkIfFileMatchesHashAndSize (wav.getFullPathName(), hash.getValue() + 1, static_cast<uint32_t> (stored->size())));
    wav.deleteFile();
}

TEST (TransferRoundTrip, AudioUploadsRefuseMissingSources)
{
    SimulatedDevice d;
    EXPECT_EQ (d.device->writeAudioSource ("/x", nullptr, false, 1, 48000, 127, 0, 0, {}).error, "Invalid arguments");
    EXPECT_EQ (d.device->writeAudioFile ("/x", nullptr, {}).error, "Invalid arguments");
    // The source exists but has no reader, so it gets past the null check and fails with the other
    // error.
    juce::AudioFormatReaderSource noReader (nullptr, false);
    EXPECT_EQ (d.device->writeAudioFile ("/x", &noReader, {}).error, "Invalid state");
    // The refusals come before any 0x40 request is sent, so the device never hears of these
    // uploads.
    EXPECT_EQ (d.sim.requestCount (0x40), 0);
}
