#pragma once

#include <functional>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace norvane::midi_rpc
{
// Reads the whole file through a buffer of a few megabytes at most, so that a length declared in
// a file header never sizes an allocation. False when a read fails or the length is unusable.
bool forEachAudioBlock (juce::AudioFormatReader& reader, const std::function<void (const juce::AudioBuffer<float>&, int)>& use);

// A one-channel writer at the reader's rate and bit depth, on a new stream to `target`.
std::unique_ptr<juce::AudioFormatWriter> createMonoWriter (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& target);
} // namespace norvane::midi_rpc
