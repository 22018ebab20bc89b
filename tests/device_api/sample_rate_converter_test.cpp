/*
 * Runs pure tones of amplitude 1 through the sample rate converter and checks which rate pairs its
 * factory refuses. Four seconds of tone go in block by block, and the peak of the output's second
 * second is read in dB. That window keeps clear of the settling at the start and of the end of the
 * input.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "device_api/sample_rate_converter.h"

using norvane::midi_rpc::createSampleRateConverter;

namespace
{
std::vector<double> convertAll (double from, double to, const std::vector<double>& in, int block)
{
    auto converter = createSampleRateConverter (from, to, block);
    std::vector<double> out;
    for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t> (block))
    {
        // The last block may be shorter: 384000 frames in blocks of 65536 make five full ones and
        // one of 56320.
        const int n = static_cast<int> (std::min (in.size() - pos, static_cast<size_t> (block)));
        const double* produced = nullptr;
        const int count = converter->process (in.data() + pos, n, produced);
        out.insert (out.end(), produced, produced + count);
    }
    return out;
}

std::vector<double> tone (double frequency, double rate, int frames)
{
    std::vector<double> v (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = std::sin (2.0 * M_PI * frequency * i / rate);
    return v;
}

double peakDb (const std::vector<double>& v, size_t from, size_t to)
{
    // The floor keeps silence finite: log10 of 0 would be minus infinity, while 1e-300 reads as
    // -6000 dB.
    double peak = 1e-300;
    for (size_t i = from; i < to && i < v.size(); ++i)
        peak = std::max (peak, std::abs (v[i]));
    return 20.0 * std::log10 (peak);
}
} // namespace

// In double precision, without the float rounding of audio files, the stop band shows its depth.
TEST (SampleRateConverter, StopBandIsDeeperThan180Db)
{
    const struct
    {
        // The tones lie above half the target rate and would fold back below it: 26000 Hz would
        // show up at 22000 Hz in 48000.
        double from, to, frequency;
    } cases[] = { { 96000, 48000, 26000 }, { 96000, 48000, 24500 }, { 48000, 44100, 23000 }, { 192000, 44100, 60000 } };
    for (const auto& c : cases)
    {
        const auto out = convertAll (c.from, c.to, tone (c.frequency, c.from, static_cast<int> (4 * c.from)), 65536);
        const auto second = static_cast<size_t> (c.to);
        EXPECT_LT (peakDb (out, second, 2 * second), -180.0) << c.from << " to " << c.to << ", " << c.frequency << " Hz";
    }
}

TEST (SampleRateConverter, PassbandReaches98PercentOfNyquist)
{
    const struct
    {
        double from, to, frequency;
    } cases[] = { { 44100, 48000, 0.98 * 22050 }, { 96000, 48000, 0.98 * 24000 }, { 44100, 48000, 1000 } };
    for (const auto& c : cases)
    {
        const auto out = convertAll (c.from, c.to, tone (c.frequency, c.from, static_cast<int> (4 * c.from)), 65536);
        const auto second = static_cast<size_t> (c.to);
        // At 23520 Hz in 48000 the samples step through phases 3.6 degrees apart, so their peak
        // lies at most 0.0043 dB under the true one.
        EXPECT_NEAR (peakDb (out, second, 2 * second), 0.0, 0.01) << c.from << " to " << c.to << ", " << c.frequency << " Hz";
    }
}

TEST (SampleRateConverter, RefusesUnusableRates)
{
    // A test for rates of 0 or less lets NaN through, and 1e300 is positive and finite, so neither
    // a sign test nor a finiteness test refuses all of these.
    for (const auto& rates : std::vector<std::pair<double, double>> { { 0, 48000 }, { 44100, 0 }, { -1, 48000 }, { std::nan (""), 48000 }, { 48000, INFINITY }, { 1e300, 48000 } })
        EXPECT_EQ (createSampleRateConverter (rates.first, rates.second, 1024), nullptr) << rates.first << " to " << rates.second;
}
