/*
 * Builds small audio files in memory for tests, through JUCE's writers or byte by byte, many with
 * headers that contradict the audio they hold. The usual path is to write a correct file and then
 * overwrite header fields in place, so the rest stays well formed. Helpers that patch a given WAV
 * take it by value and return the changed copy, which leaves the caller's bytes alone.
 * makeWavBytes returns an empty block when no writer can be made.
 */
#include "testing/audio_fixtures.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bytes past the value's eight are zero.
void putWavLittleEndian (juce::MemoryOutputStream& out, uint64_t value, int bytes)
{
    // The test on i keeps the shift below 64, beyond which it is undefined; the 12-byte call for
    // the ds64 chunk relies on this for its last four bytes.
    for (int i = 0; i < bytes; ++i)
        out.writeByte (static_cast<char> (i < 8 ? (value >> (8 * i)) & 0xff : 0));
}

void putLittleEndian32 (uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t> (value >> (8 * i));
}

// The WAV with its format chunk declaring `rate` (and the byte rate that goes with it, wrapped to 32
// bits): the framework's writer cannot make such a header itself (its sizes overflow).
juce::MemoryBlock declareWavRate (juce::MemoryBlock wav, uint32_t rate)
{
    auto* raw = static_cast<uint8_t*> (wav.getData());
    const uint8_t tag[] = { 'f', 'm', 't', ' ' };
    // The search returns the end when the tag is absent, so the bound also covers that case and
    // the bytes come back unchanged.
    if (auto* at = std::search (raw, raw + wav.getSize(), std::begin (tag), std::end (tag)); at + 24 <= raw + wav.getSize())
    {
        // Offsets count from the chunk's tag: rate at 12, byte rate at 16, block align at 20. With
        // 4-byte frames, a rate of 2147483647 gives a byte rate that wraps to 4294967292.
        const auto blockAlign = static_cast<uint32_t> (at[20] | (at[21] << 8));
        putLittleEndian32 (at + 12, rate);
        putLittleEndian32 (at + 16, rate * blockAlign);
    }
    return wav;
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, starting at 0.
uint32_t oggPageChecksum (const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<uint32_t> (page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

juce::MemoryBlock writeWith (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample, int quality)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, sampleRate, static_cast<unsigned> (audio.getNumChannels()), bitsPerSample, {}, quality));
    // The writer owns the stream once it exists; when none is made, the stream must be deleted
    // here.
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // Destroying the writer finishes the header and deletes the stream, which trims the block to
    // the bytes written, so this must come before the return.
    writer.reset();
    return bytes;
}
} // namespace

namespace ferrin::testing
{
juce::AudioBuffer<float> makeAudio (int channels, int frames, const std::function<float (int, int)>& sample)
{
    // The constructor leaves the samples unset, so each is written here: all frames of channel 0
    // first, then channel 1, which matters to a sample function that keeps state.
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            audio.setSample (c, f, sample (c, f));
    return audio;
}

juce::MemoryBlock makeWavBytes (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, sampleRate, static_cast<unsigned> (audio.getNumChannels()), bitsPerSample, metadata, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // writes the header and releases the stream
    return bytes;
}

std::unique_ptr<juce::AudioFormatReader> makeWavReader (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
{
    auto bytes = makeWavBytes (audio, sampleRate, bitsPerSample, metadata);
    juce::WavAudioFormat wav;
    // The input stream keeps its own copy of the bytes, because the local block dies on return
    // while the reader lives on. A failed open deletes the stream and gives null.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
}

juce::MemoryBlock makeWavDeclaringDataLength (uint32_t dataLength)
{
    auto bytes = makeWavBytes (juce::AudioBuffer<float> (1, 4), 48000, 8);
    auto* raw = static_cast<uint8_t*> (bytes.getData());
    const uint8_t tag[] = { 'd', 'a', 't', 'a' };
    auto* at = std::search (raw, raw + bytes.getSize(), std::begin (tag), std::end (tag));
    if (at + 8 <= raw + bytes.getSize())
        for (int i = 0; i < 4; ++i)
            at[4 + i] = static_cast<uint8_t> (dataLength >> (8 * i));
    return bytes;
}

juce::MemoryBlock declareWavSizes (juce::MemoryBlock wav, uint32_t riffSize, uint32_t dataSize)
{
    auto* raw = static_cast<uint8_t*> (wav.getData());
    const auto put = [] (uint8_t* at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t> (value >> (8 * i));
    };
    if (wav.getSize() >= 8)
        put (raw + 4, riffSize);
    const uint8_t tag[] = { 'd', 'a', 't', 'a' };
    if (auto* at = std::search (raw, raw + wav.getSize(), std::begin (tag), std::end (tag)); at + 8 <= raw + wav.getSize())
        put (at + 4, dataSize);
    return wav;
}

std::vector<UnconvertibleWav> unconvertibleWavs()
{
    const auto none = makeWavBytes (juce::AudioBuffer<float> (2, 0), 48000, 16);
    const auto noAudio = "the file holds no audio";
    std::vector<UnconvertibleWav> wavs { { "empty.wav", none, noAudio }, { "unpatched.wav", declareWavSizes (none, 0xFFFFFFFF, 0xFFFFFFFF), noAudio } };
    for (const double rate : { 536918912.0, 2147483647.0, 500.0 })
    {
        auto fourFrames = declareWavRate (makeWavBytes (makeAudio (2, 4, [] (int, int) { return 0.25f; }), 48000, 16), static_cast<uint32_t> (rate));
        // The RIFF size stays true while the data chunk claims 2147483632 bytes, or 536870908
        // frames of 4 bytes, against the 16 bytes present.
        fourFrames = declareWavSizes (fourFrames, static_cast<uint32_t> (fourFrames.getSize() - 8), 0x7FFFFFF0);
        const auto hertz = juce::String (static_cast<juce::int64> (rate));
        wavs.push_back ({ hertz + ".wav", fourFrames, "its sample rate of " + hertz + " Hz is outside 1000 to 768000 Hz" });
    }
    return wavs;
}

juce::MemoryBlock makeWavDeclaringFrame (uint32_t channels, uint32_t bits, uint32_t rate, uint32_t bytesPerSecond, size_t dataBytes, uint64_t rf64DataBytes)
{
    juce::MemoryOutputStream out;
    out.write (rf64DataBytes > 0 ? "RF64" : "RIFF", 4);
    // Everything after the first 8 bytes: WAVE, the optional ds64 chunk (8 + 28), the format chunk
    // (8 + 16), the data header and the audio. A plain file with 4096 data bytes gives 4132.
    const auto sizes = 4 + (rf64DataBytes > 0 ? 36 : 0) + 24 + 8 + dataBytes;
    // RF64 fills the 32-bit size fields with ones and puts the 64-bit values in ds64, where the
    // data size may differ from dataBytes.
    putWavLittleEndian (out, rf64DataBytes > 0 ? 0xFFFFFFFF : sizes, 4);
    out.write ("WAVE", 4);
    if (rf64DataBytes > 0)
    {
        out.write ("ds64", 4);
        putWavLittleEndian (out, 28, 4);
        putWavLittleEndian (out, sizes, 8);
        putWavLittleEndian (out, rf64DataBytes, 8);
        putWavLittleEndian (out, 0, 12);
    }
    out.write ("fmt ", 4);
    putWavLittleEndian (out, 16, 4);
    putWavLittleEndian (out, 1, 2);
    putWavLittleEndian (out, channels, 2);
    putWavLittleEndian (out, rate, 4);
    putWavLittleEndian (out, bytesPerSecond, 4);
    // Multiplied before dividing, so 2 channels of 12 bits give 3 bytes; dividing 12 by 8 first
    // would give 2.
    putWavLittleEndian (out, channels * bits / 8, 2);
    putWavLittleEndian (out, bits, 2);
    out.write ("data", 4);
    putWavLittleEndian (out, rf64DataBytes > 0 ? 0xFFFFFFFF : dataBytes, 4);
    for (size_t i = 0; i < dataBytes; ++i)
        out.writeByte (static_cast<char> (i * 7));
    return out.getMemoryBlock();
}

std::vector<UnconvertibleWav> wavsOfFramesNotRead()
{
    return { { "3000 channels.wav", makeWavDeclaringFrame (3000, 16, 48000, 0, 24000), "it has 3000 channels, more than the 256 that can be read" },
             { "12 bits.wav", makeWavDeclaringFrame (2, 12, 48000, 0, 4096), "its samples of 12 bits are not 8, 16, 24 or 32 bits wide" } };
}

juce::MemoryBlock appendWavChunk (juce::MemoryBlock wav, const char* id, uint32_t declaredLength, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream chunk;
    chunk.write (id, 4);
    // The declared length goes only here; writeInt is little-endian, as WAV needs.
    chunk.writeInt (static_cast<int> (declaredLength));
    chunk << body;
    wav.append (chunk.getData(), chunk.getDataSize());
    // Taken after the append, so it counts the bytes really there. The block must already start
    // with a RIFF header, as bytes 4 to 7 are overwritten.
    const auto riffSize = static_cast<uint32_t> (wav.getSize() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = static_cast<char> ((riffSize >> (8 * i)) & 0xff);
    return wav;
}

juce::MemoryBlock sampleLoopsBody (uint32_t loops)
{
    // The body is 60 bytes (15 fields of 4) whatever the argument says, so a value above 1 claims
    // loops that are not there.
    juce::MemoryOutputStream out;
    for (int i = 0; i < 7; ++i) // manufacturer to SMPTE offset
        out.writeInt (0);
    out.writeInt (static_cast<int> (loops));
    out.writeInt (0);                        // sampler data
    for (int field : { 7, 0, 10, 50, 0, 0 }) // one loop: identifier, type, start, end, fraction, play count
        out.writeInt (field);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeFlacDeclaring (const juce::AudioBuffer<float>& audio, double sampleRate, uint64_t declaredFrames)
{
    juce::FlacAudioFormat flac;
    auto bytes = writeWith (flac, audio, sampleRate, 16, 0);
    // The stream information follows "fLaC" and its block header; the frame count is the low 36
    // bits of the big-endian 64 bits at its 10th byte.
    auto* raw = static_cast<uint8_t*> (bytes.getData());
    // The 8-byte field ends at byte 25, hence the minimum of 26; a failed write also lands here,
    // as an empty block.
    if (bytes.getSize() < 26 || std::memcmp (raw, "fLaC", 4) != 0)
        return {};
    uint64_t field = 0;
    for (int i = 0; i < 8; ++i)
        field = (field << 8) | raw[18 + i];
    // The upper 28 bits, which hold the rate, channel count and sample width, are kept. The count
    // is cut to 36 bits, so 2^36 would be declared as 0.
    field = (field & ~((uint64_t (1) << 36) - 1)) | (declaredFrames & ((uint64_t (1) << 36) - 1));
    for (int i = 7; i >= 0; --i, field >>= 8)
        raw[18 + i] = static_cast<uint8_t> (field & 0xff);
    return bytes;
}

juce::MemoryBlock makeOggDeclaring (const juce::AudioBuffer<float>& audio, double sampleRate, uint64_t declaredFrames)
{
    juce::OggVorbisAudioFormat ogg;
    auto bytes = writeWith (ogg, audio, sampleRate, 16, 5);
    // The last page's granule position is the stream's length; its checksum is made again.
    auto* raw = static_cast<uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t last = size;
    // A page header has a fixed part of 27 bytes, so a match leaves room for the granule position
    // (offset 6) and the checksum (offset 22). The last match wins.
    for (size_t at = 0; at + 27 <= size; ++at)
        if (std::memcmp (raw + at, "OggS", 4) == 0)
            last = at;
    if (last == size)
        return {};
    for (int i = 0; i < 8; ++i)
        raw[last + 6 + static_cast<size_t> (i)] = static_cast<uint8_t> (declaredFrames >> (8 * i));
    // The checksum covers the page with its own field at zero, so this clearing and the new
    // granule position must both come before the sum.
    putLittleEndian32 (raw + last + 22, 0);
    putLittleEndian32 (raw + last + 22, oggPageChecksum (raw + last, size - last));
    return bytes;
}

juce::MemoryBlock makeAiffDeclaringComments (uint16_t comments)
{
    juce::AiffAudioFormat aiff;
    auto bytes = writeWith (aiff, makeAudio (1, 256, [] (int, int) { return 0.25f; }), 48000, 16, 0);
    juce::MemoryOutputStream chunk;
    chunk.write ("COMT", 4);
    // 1024 is the 2-byte count plus 1022 zero bytes, so the chunk's length is true and only the
    // number of comments is a claim.
    chunk.writeIntBigEndian (1024);
    chunk.writeShortBigEndian (static_cast<short> (comments));
    chunk.writeRepeatedByte (0, 1022);
    bytes.append (chunk.getData(), chunk.getDataSize());
    auto* raw = static_cast<uint8_t*> (bytes.getData());
    const auto formSize = static_cast<uint32_t> (bytes.getSize() - 8);
    // AIFF sizes are big-endian, so the top byte goes first, unlike in the WAV patches.
    for (int i = 0; i < 4; ++i)
        raw[4 + i] = static_cast<uint8_t> (formSize >> (24 - 8 * i));
    return bytes;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
{
    const auto bytes = makeWavBytes (audio, sampleRate, bitsPerSample, metadata);
    // An empty block means no writer was made; the result is then false and an existing file stays
    // as it was.
    return bytes.getSize() > 0 && file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace ferrin::testing
