/*
 * Converts one channel of doubles between two rates by handing each block to a soxr resampler and
 * collecting what it gives back. The factory at the end checks the rates, builds the converter and
 * drops it if soxr refused them. Each process call feeds soxr until the block is taken and gathers
 * the results in a vector reused from call to call. The resampler holds the history, so blocks
 * must arrive in order and belong to one stream.
 */
#include <cmath>
#include <vector>

#include <soxr.h>

#include "base/log.h"
#include "device_api/sample_rate_converter.h"

namespace norvane::midi_rpc
{
namespace
{
class SoxrSampleRateConverter final : public SampleRateConverter
{
public:
    SoxrSampleRateConverter (double sourceRate, double targetRate, int maxInputLength)
        : ratio (targetRate / sourceRate)
    {
        auto quality = soxr_quality_spec (SOXR_32_BITQ, SOXR_LINEAR_PHASE);
        // About 6 dB per bit: 30 bits put the stop band near 186 dB; double precision throughout.
        quality.precision = 30.0;
        quality.passband_end = 0.98;
        quality.stopband_begin = 1.0;
        const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const auto runtime = soxr_runtime_spec (1);

        soxr_error_t error = nullptr;
        resampler = soxr_create (sourceRate, targetRate, 1, &error, &io, &quality, &runtime);
        if (error != nullptr)
        {
            ferrin::log::error ("Could not create the sample rate converter from {} to {}: {}", sourceRate, targetRate, error);
            // Null marks the failure for isValid and keeps the destructor from deleting anything.
            resampler = nullptr;
            return;
        }
        // Reserved ahead so that process seldom has to allocate for blocks up to maxInputLength;
        // longer ones make the vector grow.
        output.reserve (roomFor (maxInputLength));
    }

    bool isValid() const { return resampler != nullptr; }

    ~SoxrSampleRateConverter() override
    {
        if (resampler != nullptr)
            soxr_delete (resampler);
    }

    int process (const double* input, int length, const double*& out) override
    {
        output.clear();
        out = output.data();
        if (length <= 0)
            return 0;

        // soxr keeps what does not fit the output room for the next call; loop until it has
        // taken all input and stops filling the room it was given.
        size_t used = 0;
        for (;;)
        {
            const size_t room = roomFor (static_cast<int> (static_cast<size_t> (length) - used));
            const size_t before = output.size();
            output.resize (before + room);
            size_t taken = 0, produced = 0;
            const auto error = soxr_process (resampler, input + used, static_cast<size_t> (length) - used, &taken, output.data() + before, room, &produced);
            output.resize (before + produced);
            used += taken;
            if (error != nullptr)
            {
                ferrin::log::error ("Sample rate conversion failed: {}", error);
                break;
            }
            // All input taken and room left over means soxr has nothing more to give yet. The
            // second test ends a pass that moved nothing, which would otherwise repeat for ever.
            if ((used == static_cast<size_t> (length) && produced < room) || (taken == 0 && produced == 0))
                break;
        }
        // Set again here because a resize in the loop may have moved the samples.
        out = output.data();
        return static_cast<int> (output.size());
    }

private:
    size_t roomFor (int inputLength) const
    {
        // The margin leaves room for samples soxr held back earlier. When the rate doubles, 480
        // input samples get 960 + 4096 = 5056 places.
        return static_cast<size_t> (std::ceil (std::max (0, inputLength) * ratio)) + 4096;
    }

    double ratio;
    soxr_t resampler = nullptr;
    std::vector<double> output;
};
} // namespace

std::unique_ptr<SampleRateConverter> createSampleRateConverter (double sourceRate, double targetRate, int maxInputLength)
{
    // soxr_create never returns for rates that are not finite or absurdly large.
    constexpr double maxRate = 2147483648.0;
    // Negated as a whole so that NaN, for which each of these comparisons is false, is refused
    // too.
    if (! (sourceRate > 0.0 && sourceRate < maxRate && targetRate > 0.0 && targetRate < maxRate))
    {
        ferrin::log::error ("No sample rate conversion from {} to {}", sourceRate, targetRate);
        return nullptr;
    }
    auto converter = std::make_unique<SoxrSampleRateConverter> (sourceRate, targetRate, maxInputLength);
    if (! converter->isValid())
        return nullptr;
    return converter;
}
} // namespace norvane::midi_rpc
