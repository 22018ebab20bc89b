#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <mutex>
#include <vector>

namespace ferrin::testing
{
// An audio output for a machine without a sound card: one stereo device, "Silent output", whose
// thread calls the device callbacks as a sound card would (512 frames at 44100 Hz, paced at about
// real time) and records what they write. Add the type to an AudioDeviceManager before it opens a
// device, and it is the only (and so the default) type there.
class SilentAudioDeviceType : public juce::AudioIODeviceType
{
public:
    // What the callbacks wrote, shared with the device the type makes.
    struct Recording
    {
        // Channel 0 of every block since the last clear (at most a minute).
        std::vector<float> take();
        void clear();
        // Blocks rendered since the device started.
        int blocks() const;

        void add (const float* samples, int count);

        mutable std::mutex lock;
        std::vector<float> samples;
        int blockCount = 0;
    };

    SilentAudioDeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    Recording recording;
};
} // namespace ferrin::testing
