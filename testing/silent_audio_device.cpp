/*
 * Drives audio callbacks from a thread instead of hardware. Each pass clears a buffer, lets the
 * current callback fill it and appends the left channel to the Recording. That Recording belongs
 * to the device type and devices hold a reference to it, so the type must outlive them. start and
 * stop change the callback under a lock that the thread takes for each block, while Recording has
 * its own mutex so a test can read during playback.
 */
#include "testing/silent_audio_device.h"

namespace ferrin::testing
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
const juce::String deviceName = "Silent output";

class SilentAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit SilentAudioDevice (SilentAudioDeviceType::Recording& into)
        : juce::AudioIODevice (deviceName, "Silent"), juce::Thread ("Silent audio"), recording (into)
    {
    }

    // The thread uses this object's members, so it has to end before they are destroyed.
    ~SilentAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    // Ignores the requested channels, rate and block size; the empty string tells JUCE that
    // opening succeeded.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A start while the thread runs is ignored, so changing the callback takes a stop first.
        if (newCallback == nullptr || isThreadRunning())
            return;
        // The callback must hear this before its first block, hence before it is stored and the
        // thread starts.
        newCallback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock guard (callbackLock);
            callback = newCallback;
        }
        startThread (juce::Thread::Priority::high);
    }

    void stop() override
    {
        // The thread tests its exit flag every block, so this never needs the forced kill.
        stopThread (5000);
        // The thread has ended, so no block can follow audioDeviceStopped. Swapping in null makes
        // a second stop, such as the one from close, notify nobody.
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock guard (callbackLock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, channels 0 and 1.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        while (! threadShouldExit())
        {
            // Without this, a callback that writes nothing would leave the previous block to be
            // recorded again.
            buffer.clear();
            {
                const juce::ScopedLock guard (callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize, {});
            }
            recording.add (buffer.getReadPointer (0), blockSize);
            // 1000 * 512 / 44100 is 11.6, cut to 11 ms; rendering time comes on top. stopThread
            // wakes this wait early.
            wait (static_cast<int> (1000.0 * blockSize / rate));
        }
    }

    SilentAudioDeviceType::Recording& recording;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};
} // namespace

std::vector<float> SilentAudioDeviceType::Recording::take()
{
    const std::lock_guard guard (lock);
    return std::exchange (samples, {});
}

// Discards the samples but leaves blockCount running.
void SilentAudioDeviceType::Recording::clear() { take(); }

int SilentAudioDeviceType::Recording::blocks() const
{
    const std::lock_guard guard (lock);
    return blockCount;
}

void SilentAudioDeviceType::Recording::add (const float* block, int count)
{
    const std::lock_guard guard (lock);
    ++blockCount;
    // The limit is 2,646,000 samples, tested before the append, so the 5168th block still fits and
    // ends at 2,646,016. Later blocks are counted but not stored until take empties the buffer.
    if (samples.size() < static_cast<size_t> (rate * 60))
        samples.insert (samples.end(), block, block + count);
}

SilentAudioDeviceType::SilentAudioDeviceType() : juce::AudioIODeviceType ("Silent") {}

juce::StringArray SilentAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : juce::StringArray (deviceName);
}

int SilentAudioDeviceType::getDefaultDeviceIndex (bool forInput) const { return forInput ? -1 : 0; }

int SilentAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr && ! asInput && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* SilentAudioDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    // An empty name selects the one device, an unknown name gives null. The caller owns the
    // result.
    return outputName == deviceName || outputName.isEmpty() ? new SilentAudioDevice (recording) : nullptr;
}
} // namespace ferrin::testing
