#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

// The content of a sample slot in a device's data store: a 64-byte big-endian header ("SAMP", 0,
// the sample count, a 16-byte name, zeros), then signed 16-bit big-endian mono samples at 48000 Hz.
inline constexpr size_t sampleBlockHeaderSize = 64;
inline constexpr size_t sampleBlockNameSize = 16;
inline constexpr int sampleBlockRate = 48000;

// The name as the device shows it: the UTF-8 bytes upper-cased (ASCII only) and kept only when in
// the device's sample-name alphabet, cut to 16 bytes.
std::vector<uint8_t> filterSampleBlockName (const juce::String& name);

// Samples are scaled by 32768 (as 16-bit audio files are read: v / 32768), rounded to the nearest
// (ties to even) and clamped to [-32768, 32767], so that 16-bit audio keeps every sample exactly.
std::vector<uint8_t> encodeSampleBlock (const juce::String& name, const std::vector<float>& samples);

struct DecodedSampleBlock
{
    bool ok = false;
    juce::String error; // "Invalid sample header." or "Sample data is truncated."
    std::vector<int16_t> samples;
};

// Reads a block that came from a device. The count it declares is checked against the bytes it
// holds before anything is allocated for the samples.
DecodedSampleBlock decodeSampleBlock (const std::vector<uint8_t>& block);
