/*
 * Pins down the conversion between float audio and the device's sample block, a 64-byte header
 * followed by big-endian 16-bit samples, and the payload that wraps a block for transfer. The
 * encoding tests run file paths through the name rule and the name filter into the encoder and
 * compare bytes with values written by hand. The decoding tests feed the decoder blocks built by
 * the local header helper, so a mistake shared by encoder and decoder still shows. The tests share
 * no state and can run in any order.
 */
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "jobs/device_payload.h"
#include "jobs/sample_block.h"
#include "jobs/sample_upload_job.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the magic, four zero bytes, the count high byte first at offsets 8 to 11 and the name
// from offset 12; the rest stays zero. A count of 2 gives 00 00 00 02. The copy has no bound of
// its own, so a name must fit the 52 bytes left after offset 12; the callers here pass 16 at most.
Bytes header (uint32_t count, const Bytes& name = {})
{
    Bytes block (64, 0);
    block[0] = 'S', block[1] = 'A', block[2] = 'M', block[3] = 'P';
    block[8] = static_cast<uint8_t> (count >> 24), block[9] = static_cast<uint8_t> (count >> 16);
    block[10] = static_cast<uint8_t> (count >> 8), block[11] = static_cast<uint8_t> (count);
    std::copy (name.begin(), name.end(), block.begin() + 12);
    return block;
}

// The terminating zero is left out, since names in a block are compared without one.
Bytes text (const char* s) { return Bytes (s, s + std::strlen (s)); }
} // namespace

TEST (SampleBlock, SampleValuesAreScaledRoundedAndClampedBigEndian)
{
    struct Case
    {
        float value;
        uint8_t high, low;
    };
    // The scale is 32768: 0.5 gives 16384 (0x4000) and -0.25 gives -8192 (0xE000). 1.0 would give
    // 32768, one more than 16 bits hold, so it ends at 0x7FFF, while -1.0 fits exactly. The scaled
    // ties 1.5 and 2.5 both become 2; rounding halves up would turn the second into 3.
    const Case cases[] = {
        { 1.5f, 0x7F, 0xFF },
        { 1.0f, 0x7F, 0xFF },
        { 32767.0f / 32768.0f, 0x7F, 0xFF },
        { -1.0f, 0x80, 0x00 }, // the 16-bit minimum, as a 16-bit file holds it
        { -7.0f, 0x80, 0x00 },
        { 0.5f, 0x40, 0x00 },
        { 0.0f, 0x00, 0x00 },
        { -0.5f, 0xC0, 0x00 },
        { -0.25f, 0xE0, 0x00 },
        // Half a step: ties go to the even neighbour.
        { 1.5f / 32768.0f, 0x00, 0x02 },
        { 2.5f / 32768.0f, 0x00, 0x02 },
        { std::numeric_limits<float>::infinity(), 0x7F, 0xFF },
        { -std::numeric_limits<float>::infinity(), 0x80, 0x00 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto block = encodeSampleBlock ("x", { c.value });
        // One sample takes two bytes after the 64 of the header. A wrong size has to stop the test
        // here, because the next lines index bytes 64 and 65.
        ASSERT_EQ (block.size(), 66u);
        EXPECT_EQ (block[64], c.high);
        EXPECT_EQ (block[65], c.low);
    }
}

// A 16-bit file is read as v / 32768: every one of its values comes back as itself, so a sample that
// goes into a slot and back out is the same audio.
TEST (SampleBlock, Every16BitValueIsKeptExactly)
{
    std::vector<float> values;
    // The counter is an int because a 16-bit one could never pass 32767 to end the loop. Dividing
    // by a power of two is exact in float, so the input itself adds no rounding error.
    for (int v = -32768; v <= 32767; ++v)
        values.push_back (static_cast<float> (v) / 32768.0f);
    const auto decoded = decodeSampleBlock (encodeSampleBlock ("x", values));
    ASSERT_TRUE (decoded.ok);
    // The loop below indexes the decoded samples by the input's size, so a mismatch must end the
    // test first.
    ASSERT_EQ (decoded.samples.size(), values.size());
    int differing = 0;
    // Index 0 stands for -32768 and index 65535 for 32767. Mismatches are counted, so that a
    // broken scale is reported as one number and not as thousands of failures.
    for (size_t i = 0; i < values.size(); ++i)
        differing += decoded.samples[i] != static_cast<int> (i) - 32768 ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (SampleBlock, NamesAreFilteredToTheDeviceAlphabet)
{
    struct Case
    {
        juce::String path;
        // The upper-cased name after filtering but before the cut to 16 bytes, which the loop
        // applies.
        Bytes kept;
    };
    const Case cases[] = {
        { "/music/kick drum.wav", text ("KICK DRUM") },
        { juce::String::fromUTF8 ("/music/Gr\xc3\xbc\xc3\x9f"
                                  "e.wav"),
          text ("GRE") },                                               // the UTF-8 bytes of ü and ß are dropped
        { "/music/.wav", text ("WAV") },                                // no name before the dot: "." is not kept
        { "/music/abcdefghijklmnopq.aiff", text ("ABCDEFGHIJKLMNOP") }, // 17 kept bytes: cut to 16
        { "/music/a.b.c.flac", text ("ABC") },
        { "/music/snare", text ("SNARE") },
        { "/music/~!@#$%^&()_+-= 09.wav", text ("~!@#$%^&()_+-= 09") }, // 17 symbols kept, cut to 16 below
        { "/music/x{}[]|;:'\",<>?*.wav", text ("X") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The entry of 17 symbols loses its final 9 here, so the filter has to cut after dropping
        // characters and keep the first 16.
        auto expected = c.kept;
        if (expected.size() > 16)
            expected.resize (16);
        EXPECT_EQ (filterSampleBlockName (sampleNameFromPath (c.path)), expected);

        // With no samples the block is the header alone. Comparing all of it also proves that the
        // name starts at offset 12, that the bytes after it are zero and that the count is 0.
        const auto block = encodeSampleBlock (sampleNameFromPath (c.path), {});
        EXPECT_EQ (block, header (0, expected));
    }
}

TEST (SampleBlock, NameRuleKeepsNamesWhoseOnlyDotStartsThem)
{
    // Only the last dot of the file name ends it, so loop.wav.wav keeps its first .wav, and a dot
    // in a folder name does not count. A dot in first place is kept by this rule; the filter drops
    // it later, which is how .wav reaches the block as WAV.
    const std::pair<juce::String, juce::String> cases[] = {
        { "/a/kick.wav", "kick" },
        { "/a/.wav", ".wav" },
        { "/a/x.wav", "x" },
        { "/a/loop.wav.wav", "loop.wav" },
        { "/a.b/noext", "noext" },
        { "kick.wav", "kick" },
        { ".hidden", ".hidden" },
        { "/a/b.", "b" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ (sampleNameFromPath (path), name) << path;
}

TEST (SampleBlock, HandWrittenUploadPayloadOfTwoSamples)
{
    // The file ab.wav, 48000 Hz, samples 0.5 and -1.0: block of 64 + 4 bytes, its payload by hand.
    const Bytes expected = {
        0xAC, 0x11, 0xD3, 0x03, 0x01, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // head, version, fields
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x00, 0x0C,       // data length 68, not chunked
        'S', 'A', 'M', 'P', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'A', 'B', 0x00, 0x00,       // block: count 2, name AB
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x40, 0x00, 0x80, 0x00,                                                                         // 0.5, -1.0
        0xD3, 0x30, 0x89, 0xDD, 0x00, 0x00, 0x00, 0x44, 0xAA, 0xA1, 0xDA, 0xAA,                         // CRC, trailer, tail
    };
    const auto block = encodeSampleBlock (sampleNameFromPath ("/tmp/ab.wav"), { 0.5f, -1.0f });
    // The payload is put together in two ways, piece by piece and by the single call, and both
    // must give the same bytes. The header needs only the block's size, while the trailer needs
    // its data for the checksum.
    auto built = buildDevicePayloadHeader (block.size());
    built.insert (built.end(), block.begin(), block.end());
    const auto trailer = buildDevicePayloadTrailer (block.data(), block.size());
    built.insert (built.end(), trailer.begin(), trailer.end());

    EXPECT_EQ (built, expected);
    EXPECT_EQ (buildDevicePayload (block), expected);
    EXPECT_TRUE (verifyPayload (expected));
}

// The block takes 64 + 2 * 1000 = 2064 bytes. The payload adds 31 bytes before it and 12 after it,
// as laid out in the table of the test above: 2064 + 43 = 2107.
TEST (SampleBlock, ThousandSamplesMakeABlockOf2064AndAPayloadOf2107Bytes)
{
    const std::vector<float> samples (1000, 0.25f);
    const auto block = encodeSampleBlock ("x", samples);
    EXPECT_EQ (block.size(), 2064u);
    EXPECT_EQ (buildDevicePayload (block).size(), 2107u);
}

TEST (SampleBlockDecoding, TruncationBoundaryAndHeaders)
{
    struct Case
    {
        const char* what;
        Bytes block;
        juce::String error; // empty: accepted
        size_t samples;
    };
    // Sets the declared count and the real amount of data independently. A count of 3 needs 6 data
    // bytes, so 5 is one too few and 9 leaves a tail that is ignored.
    auto withData = [] (uint32_t count, size_t dataBytes) {
        auto block = header (count);
        block.resize (64 + dataBytes, 0x11);
        return block;
    };
    // Works on its own copy and only ever shortens it here.
    auto cut = [] (Bytes b, size_t size) {
        b.resize (size);
        return b;
    };
    // The magic is judged first, so fewer than 4 bytes is an invalid header, while 4 to 11 bytes
    // is truncated because the count cannot be read. A count of 0 is accepted from 12 bytes on,
    // without the rest of the header. For the count 0xFFFFFFFF, 64 + 2n in 32-bit arithmetic would
    // wrap to 62 and seem to fit the 74-byte block.
    const Case cases[] = {
        { "64 + 2n bytes with the count n", withData (3, 6), {}, 3 },
        { "one byte less", withData (3, 5), "Sample data is truncated.", 0 },
        { "more bytes than the count needs", withData (3, 9), {}, 3 },
        { "count 0, header only", header (0), {}, 0 },
        { "count 0, just the count", cut (header (0), 12), {}, 0 },
        { "count 1, header only", header (1), "Sample data is truncated.", 0 },
        { "too short for the count", cut (header (0), 11), "Sample data is truncated.", 0 },
        { "just the magic", cut (header (0), 4), "Sample data is truncated.", 0 },
        { "shorter than the magic", text ("SAM"), "Invalid sample header.", 0 },
        { "empty", {}, "Invalid sample header.", 0 },
        { "wrong magic", [] { auto b = header (0); b[3] = 'X'; return b; }(), "Invalid sample header.", 0 },
        { "lower-case magic", [] { auto b = header (0); b[0] = 's'; return b; }(), "Invalid sample header.", 0 },
        { "a count of four billion in a short block", withData (0xFFFFFFFF, 10), "Sample data is truncated.", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto decoded = decodeSampleBlock (c.block);
        // The flag and the text must agree: a block is accepted exactly when there is no error,
        // and a refused one yields no samples.
        EXPECT_EQ (decoded.ok, c.error.isEmpty());
        EXPECT_EQ (decoded.error, c.error);
        EXPECT_EQ (decoded.samples.size(), c.samples);
    }
}

TEST (SampleBlockDecoding, ReadsSignedBigEndianSamplesBack)
{
    const std::vector<float> in { 0.5f, -1.0f, 1.5f, 0.0f, -0.25f };
    const auto decoded = decodeSampleBlock (encodeSampleBlock ("loop", in));
    ASSERT_TRUE (decoded.ok);
    // The 1.5 comes back as 32767 because the encoder has clamped it. The bytes E0 00 must be read
    // as signed, giving -8192; unsigned they would be 57344.
    EXPECT_EQ (decoded.samples, (std::vector<int16_t> { 16384, -32768, 32767, 0, -8192 }));
}
