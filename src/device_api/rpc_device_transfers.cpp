// Whole-file reads and writes, OS images and audio uploads: not built yet. Each answers with a
// plain failure so that callers see a clear error rather than a silent success.

#include "device_api/rpc_device.h"

namespace norvane::midi_rpc
{
namespace
{
// Gives the methods below one common answer: ok is false and the text is fixed, so a caller that
// checks the result stops there.
RpcCallResult notImplemented()
{
    return { false, "Not implemented" };
}
} // namespace

// The output arguments are left as they were, so their contents mean nothing after the call.
RpcCallResult RpcDevice::fsGetFileInfoFromData (const std::vector<uint8_t>&, bool&, std::string&)
{
    return notImplemented();
}

// Asks about the device's command 0x23, not about the method above, which returns its failure
// whatever the answer is here.
bool RpcDevice::isFsGetFileInfoFromDataSupported()
{
    return isCommandSupported (0x23);
}

RpcCallResult RpcDevice::fsRawGetFileInfoFromData (const std::vector<uint8_t>&, bool&, std::string&)
{
    return notImplemented();
}

// Uses its own number, 0x27, so support for the raw query is independent of 0x23.
bool RpcDevice::isFsRawGetFileInfoFromDataSupported()
{
    return isCommandSupported (0x27);
}

// The progress callback is not invoked, so a caller must not wait for a first report or a last
// one.
RpcCallResult RpcDevice::writeSampleFile (std::string, const std::vector<uint8_t>&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::writeDataFile (std::string, const std::vector<uint8_t>&, ProgressCallback)
{
    return notImplemented();
}

// Takes pointers to blocks instead of one block. They are not followed, and the blocks stay with
// the caller.
RpcCallResult RpcDevice::writeDataFile (std::string, const std::vector<const std::vector<uint8_t>*>&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::writeRawFile (std::string, const std::vector<uint8_t>&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::upgradeOs (const std::vector<uint8_t>&, ProgressCallback, bool)
{
    return notImplemented();
}

RpcCallResult RpcDevice::writeAudioBuffer (std::string, const std::vector<int16_t>&, bool, int, uint32_t, int, int, int, ProgressCallback)
{
    return notImplemented();
}

// The source is neither read nor deleted, so it remains the caller's to release.
RpcCallResult RpcDevice::writeAudioSource (std::string, juce::AudioSource*, bool, int, uint32_t, int, int, int, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::writeAudioFile (std::string, juce::AudioFormatReaderSource*, ProgressCallback)
{
    return notImplemented();
}

// The buffer is not cleared: bytes it held before the call are still there afterwards.
RpcCallResult RpcDevice::readSampleFile (std::string, std::vector<uint8_t>&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::readRawFile (std::string, std::vector<uint8_t>&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::readSampleAudio (std::string, std::vector<int16_t>&, bool&, int&, int&, int&, int&, int&, ProgressCallback)
{
    return notImplemented();
}

RpcCallResult RpcDevice::readDataFile (std::string, std::vector<uint8_t>&, int, bool, ProgressCallback)
{
    return notImplemented();
}

// A bare bool leaves no room for an error text, so callers get false for every file, hash and
// size.
bool RpcDevice::checkIfFileMatchesHashAndSize (juce::String, uint32_t, uint32_t)
{
    return false;
}
} // namespace norvane::midi_rpc
