#pragma once

#include <memory>

namespace norvane::midi_rpc
{
// One channel of streaming rate conversion. Output is aligned with input: an event at input
// sample n comes out at n * target / source, with no leading filter delay; the converter keeps
// its history between calls and may hand out fewer or more samples per call than the ratio.
class SampleRateConverter
{
public:
    virtual ~SampleRateConverter() = default;

    // Takes `length` input samples; `output` points at the converted samples, valid until the
    // next call; returns their count.
    virtual int process (const double* input, int length, const double*& output) = 0;
};

// Empty when the rates cannot be converted (0 or below, not finite, 2^31 Hz or more).
// Linear phase, passband to 98 % of the lower Nyquist frequency, stop band beyond 180 dB.
std::unique_ptr<SampleRateConverter> createSampleRateConverter (double sourceRate, double targetRate, int maxInputLength);
} // namespace norvane::midi_rpc
