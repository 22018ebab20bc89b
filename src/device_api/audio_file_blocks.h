#pragma once

#include <functional>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace norvane::midi_rpc
{
// Asked between blocks of long work; true ends the work early.
using ShouldStop = std::function<bool()>;

// How a whole-file read over blocks ended.
enum class BlocksRead
{
    whole,
    failed, // a read failed or the length is unusable
    stopped
};

// Reads the whole file through a buffer of a few megabytes at most, so that a length declared in
// a file header never sizes an allocation. `shouldStop` (when set) is asked before every block.
BlocksRead forEachAudioBlock (juce::AudioFormatReader& reader, const std::function<void (const juce::AudioBuffer<float>&, int)>& use,
                              const ShouldStop& shouldStop = {});

// The rates written, in hertz. The framework's writers work out sizes from the rate in 32-bit
// integers (a WAV's byte rate at 536 MHz overflows), so a file that declares a rate outside gets no
// writer.
inline constexpr double lowestWrittenRate = 1.0;
inline constexpr double highestWrittenRate = 768000.0;

// Why no writer is made at this rate ("its sample rate of ... Hz is outside ..."), or empty.
juce::String whyRateCannotBeWritten (double sampleRate);

// A one-channel writer at the reader's rate and bit depth, on a new stream to `target`; none when
// the rate cannot be written (see whyRateCannotBeWritten).
std::unique_ptr<juce::AudioFormatWriter> createMonoWriter (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& target);
} // namespace norvane::midi_rpc
