#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ferrin::testing
{
// A buffer of `channels` x `frames` filled by `sample(channel, frame)`.
juce::AudioBuffer<float> makeAudio (int channels, int frames, const std::function<float (int, int)>& sample);

// WAV bytes of the buffer; 32 bits per sample keeps floats exact.
juce::MemoryBlock makeWavBytes (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32, const juce::StringPairArray& metadata = {});

// A reader over WAV bytes held in memory.
std::unique_ptr<juce::AudioFormatReader> makeWavReader (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32, const juce::StringPairArray& metadata = {});

// An 8-bit mono 48000 Hz WAV of four frames whose data chunk declares `dataLength` bytes.
juce::MemoryBlock makeWavDeclaringDataLength (uint32_t dataLength);

// The WAV with the sizes in its RIFF and data chunk headers replaced: what a streaming recorder
// leaves when it stops without patching them (0xFFFFFFFF both), or any other claim.
juce::MemoryBlock declareWavSizes (juce::MemoryBlock wav, uint32_t riffSize, uint32_t dataSize);

// WAVs that no device takes, with the reason a refusal gives: no frames (sizes as written, or a
// streaming recorder's header), and four frames declaring a long data chunk and a rate outside
// 1 kHz to 768 kHz.
struct UnconvertibleWav
{
    juce::String name;
    juce::MemoryBlock bytes;
    juce::String reason;
};
std::vector<UnconvertibleWav> unconvertibleWavs();

// A PCM WAV of `dataBytes` bytes of audio whose format chunk declares what it is given; an RF64
// file when `rf64DataBytes` is given, whose size chunk declares that many bytes of audio.
juce::MemoryBlock makeWavDeclaringFrame (uint32_t channels, uint32_t bits, uint32_t rate, uint32_t bytesPerSecond, size_t dataBytes, uint64_t rf64DataBytes = 0);

// WAVs whose frames JUCE's readers cannot step through (too many channels, a width they have no
// copy for), with the reason a refusal gives.
std::vector<UnconvertibleWav> wavsOfFramesNotRead();

// WAV bytes with a chunk appended after the audio: its header declares `declaredLength` bytes, its
// body is `body` (which may hold fewer, as in a damaged file); the RIFF size counts what is there.
juce::MemoryBlock appendWavChunk (juce::MemoryBlock wav, const char* id, uint32_t declaredLength, const juce::MemoryBlock& body);

// A "smpl" chunk body declaring `loops` sample loops and holding one.
juce::MemoryBlock sampleLoopsBody (uint32_t loops);

// 16-bit FLAC bytes of the audio whose stream information declares `declaredFrames` frames.
juce::MemoryBlock makeFlacDeclaring (const juce::AudioBuffer<float>& audio, double sampleRate, uint64_t declaredFrames);

// Ogg Vorbis bytes of the audio whose last page's granule position declares `declaredFrames` frames.
juce::MemoryBlock makeOggDeclaring (const juce::AudioBuffer<float>& audio, double sampleRate, uint64_t declaredFrames);

// A 2-KB mono AIFF of 256 frames with a 1,024-byte comment chunk declaring `comments` comments.
juce::MemoryBlock makeAiffDeclaringComments (uint16_t comments);

// Writes the WAV to `file`, replacing it; false on failure.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32, const juce::StringPairArray& metadata = {});
} // namespace ferrin::testing
