// Audio sent to the device in its sample format, and local files compared with device samples.

#include "device_api/device_audio_conversion.h"
#include "device_api/device_charset.h"
#include "device_api/device_sample_format.h"
#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// Puts audio on the device from samples in memory, from an audio source or from a file reader.
// Each route first builds the complete byte buffer in memory and returns the converter's error if
// that step fails, so writeSampleFile, which all three share, starts only after a successful
// conversion. A separate check compares a local file with a given hash and size.
void logAudioUpload (const std::string& path, bool stereo, int numSamples)
{
    ferrin::log::info ("Writing audio file: {}, stereo={}, numSamples={}", fromDeviceCharset (path), stereo, numSamples);
}
} // namespace

RpcCallResult RpcDevice::writeAudioBuffer (std::string path, const std::vector<int16_t>& samples, bool stereo, int numSamples,
                                           uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress)
{
    logAudioUpload (path, stereo, numSamples);
    std::vector<uint8_t> bytes;
    // The loop type is narrowed to one byte, so 257 would reach the encoder as 1.
    if (auto result = encodeAudioBufferForDevice (samples, bytes, stereo, numSamples, sampleRate, static_cast<uint8_t> (loopType), loopStart, loopEnd);
        ! result.ok)
        return result;
    return writeSampleFile (std::move (path), bytes, std::move (progress));
}

RpcCallResult RpcDevice::writeAudioSource (std::string path, juce::AudioSource* source, bool stereo, int numSamples,
                                           uint32_t sampleRate, int loopType, int loopStart, int loopEnd, ProgressCallback progress)
{
    if (source == nullptr)
        return { false, "Invalid arguments" };
    logAudioUpload (path, stereo, numSamples);
    std::vector<uint8_t> bytes;
    bool abort = false;
    // The callback is passed without a move because the upload below still needs it.
    if (auto result = readAudioSourceForDevice (source, bytes, stereo, numSamples, sampleRate, static_cast<uint8_t> (loopType), loopStart, loopEnd, abort, progress);
        ! result.ok)
        return result;
    return writeSampleFile (std::move (path), bytes, std::move (progress));
}

RpcCallResult RpcDevice::writeAudioFile (std::string path, juce::AudioFormatReaderSource* source, ProgressCallback progress)
{
    if (source == nullptr)
        return { false, "Invalid arguments" };
    const auto* reader = source->getAudioFormatReader();
    if (reader == nullptr)
        return { false, "Invalid state" };
    // A six-channel file counts as stereo if the device supports it, otherwise as mono.
    const bool stereo = isStereoSupported() && reader->numChannels > 1;

    std::vector<uint8_t> bytes;
    DeviceUploadPlan plan;
    bool abort = false;
    if (auto result = convertAudioFileForDevice (source, stereo, bytes, plan, abort, progress); ! result.ok)
        return result;
    // Logged only now because the conversion fills in the plan's sample count.
    logAudioUpload (path, stereo, plan.numSamples);
    return writeSampleFile (std::move (path), bytes, std::move (progress));
}

bool RpcDevice::checkIfFileMatchesHashAndSize (juce::String localFilePath, uint32_t hash, uint32_t size)
{
    // The qualified name is needed: inside the class, the three-argument member would hide the
    // free function.
    return norvane::midi_rpc::checkIfFileMatchesHashAndSize (audioFormatManager, localFilePath, hash, size);
}
} // namespace norvane::midi_rpc
