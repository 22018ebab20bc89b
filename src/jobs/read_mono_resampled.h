#pragma once

#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

// The start of an audio file as one channel at `targetRate`: at most `maxSeconds` of it, the
// channels averaged, resampled with a Lagrange interpolator unless the rates agree. Exactly
// floor(min(maxSeconds, length / rate) x targetRate + 0.5) samples, or none when the reader has no
// rate, no channels or no samples, or a read fails.
std::vector<float> readMonoResampled (juce::AudioFormatReader& reader, double targetRate, double maxSeconds);
