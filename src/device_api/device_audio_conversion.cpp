/*
 * Turns audio into the bytes of a device sample file. convertAudioFileForDevice checks the
 * reader's rate and length, makes a plan, and passes the source, behind a resampler if the plan
 * asks for one, to readAudioSourceForDevice, which writes the header and then encodes the frames
 * one block at a time. checkIfFileMatchesHashAndSize sends a local file through the same encoder
 * without a plan and compares the hash and size of the result. The caller's abort flag travels by
 * reference down to the encoding loop.
 */
#include "device_api/device_audio_conversion.h"

#include <cmath>
#include <limits>

#include "device_api/audio_file_reader.h"
#include "device_api/device_sample_format.h"
#include "device_api/r8b_resampling_audio_source.h"
#include "device_api/streaming_file_hash.h"

namespace norvane::midi_rpc
{
namespace
{
// Upper bound for one pull, in frames: 300000 frames are fetched as 131072, 131072 and 37856.
constexpr int framesPerPull = 131072;
} // namespace

RpcCallResult readAudioSourceForDevice (juce::AudioSource* source,
                                        std::vector<uint8_t>& out,
                                        bool stereo,
                                        int numSamples,
                                        double sampleRate,
                                        uint8_t loopType,
                                        int loopStart,
                                        int loopEnd,
                                        bool& abort,
                                        ProgressCallback progress)
{
    if (source == nullptr)
        return { false, "Invalid arguments" };

    int64_t length = 0;
    // Must pass before anything is allocated: it refuses negative and oversized counts and sets
    // `length` to the bytes needed, 4000 for 1000 stereo frames.
    if (auto shape = checkDeviceSampleShape (numSamples, stereo, sampleRate, length); ! shape.ok)
        return shape;

    // Gives `out` its final size, which the unchecked pointer writes below rely on. The cast drops
    // the fraction of the rate, so 44100.7 is stored as 44100.
    startDeviceSampleFile (out, { stereo, static_cast<uint32_t> (length), static_cast<uint32_t> (sampleRate), loopStart, loopEnd, loopType });

    source->prepareToPlay (framesPerPull, sampleRate);

    // Converted block by block: the whole sample is held once, as the output bytes.
    juce::AudioBuffer<float> buffer (2, juce::jmin (numSamples, framesPerPull));
    uint8_t* p = out.data() + deviceSampleHeaderSize;
    int remaining = numSamples;
    while (remaining > 0 && ! abort)
    {
        const int block = juce::jmin (remaining, framesPerPull);
        // Whatever part of the block the source leaves unwritten becomes silence instead of
        // repeating samples of the previous block.
        buffer.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
        if (progress)
            progress (ProgressInfo {}, abort);
        // The callback may have just set the flag, so it is tested again before the block is
        // encoded.
        if (abort)
            break;

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        for (int f = 0; f < block; ++f)
        {
            // Unsigned, so that the shifts below split the plain bit pattern: -2 is 0xFFFE and
            // goes out as FF, FE.
            const auto l = static_cast<uint16_t> (floatToDeviceSample (left[f]));
            *p++ = uint8_t (l >> 8);
            *p++ = uint8_t (l);
            if (stereo)
            {
                const auto r = static_cast<uint16_t> (floatToDeviceSample (right[f]));
                *p++ = uint8_t (r >> 8);
                *p++ = uint8_t (r);
            }
        }
        remaining -= block;
    }
    // An abort is a failure with an empty error text, even if it was raised during the last block.
    // `out` keeps its full size then, with zeros where no block was encoded, so callers must go by
    // the result.
    if (abort)
        return { false, {} };
    return { true, {} };
}

RpcCallResult convertAudioFileForDevice (juce::AudioFormatReaderSource* source,
                                         bool stereoSupported,
                                         std::vector<uint8_t>& out,
                                         DeviceUploadPlan& plan,
                                         bool& abort,
                                         ProgressCallback progress)
{
    if (source == nullptr)
        return { false, "Invalid arguments" };
    auto* reader = source->getAudioFormatReader();
    if (reader == nullptr)
        return { false, "Invalid state" };

    const int64_t length = source->getTotalLength();
    // An empty sample cannot be read back from the device, and a rate far off costs what it declares.
    if (const auto refused = whyAudioCannotBeConverted (reader->sampleRate, length); refused.isNotEmpty())
        return { false, "Could not convert the audio: " + refused };
    const auto loop = readSampleLoop (reader->metadataValues, length);
    if (auto planned = planDeviceUpload (reader->sampleRate, length, loop, plan); ! planned.ok)
        return planned;

    // Both the device and the file must offer stereo; otherwise the second channel is dropped, not
    // mixed in.
    const bool stereo = stereoSupported && reader->numChannels > 1;
    const auto loopType = static_cast<uint8_t> (plan.loop.loopType);

    if (plan.resample)
    {
        // plan.numSamples already counts frames at the device rate, so exactly that many are
        // pulled from the resampler.
        R8bResamplingAudioSource resampler (source, reader->sampleRate);
        return readAudioSourceForDevice (&resampler, out, stereo, plan.numSamples, plan.sampleRate, loopType, plan.loop.loopStart, plan.loop.loopEnd, abort, progress);
    }
    return readAudioSourceForDevice (source, out, stereo, plan.numSamples, plan.sampleRate, loopType, plan.loop.loopStart, plan.loop.loopEnd, abort, progress);
}

bool checkIfFileMatchesHashAndSize (juce::AudioFormatManager& formats, const juce::String& localFilePath, uint32_t hash, uint32_t size)
{
    auto* reader = createAudioFileReader (formats, juce::File (localFilePath)).release();
    if (reader == nullptr)
        return false;
    // The source takes ownership of the released reader and deletes it at the end of this
    // function, so `reader` stays usable below.
    juce::AudioFormatReaderSource source (reader, true);

    const int64_t length = source.getTotalLength();
    // The encoder takes an int frame count, so a longer file is a mismatch rather than a truncated
    // number.
    if (length > std::numeric_limits<int>::max())
        return false;

    const auto loop = readSampleLoop (reader->metadataValues, length);
    std::vector<uint8_t> bytes;
    bool abort = false;
    // A failed conversion leaves no bytes, whose hash a device could report for an empty file.
    const auto converted = readAudioSourceForDevice (&source, bytes, reader->numChannels > 1, static_cast<int> (length), std::floor (reader->sampleRate),
                                                     static_cast<uint8_t> (loop.loopType), loop.loopStart, loop.loopEnd, abort, [] (const ProgressInfo&, bool&) {});
    if (! converted.ok)
        return false;

    StreamingFileHash contentHash (bytes);
    return contentHash.getValue() == hash && contentHash.getByteCount() - 16 == size;
}
} // namespace norvane::midi_rpc
