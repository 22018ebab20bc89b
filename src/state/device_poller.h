#pragma once

#include <mutex>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

// Watches the computer's MIDI ports: lists inputs and outputs once a second on its own thread and
// tells its listeners when either list changed.
class DevicePoller : public juce::Thread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Called on the poller thread. Copy the lists under their mutexes and hand the work to a
        // thread of your own; do not wait for the message thread here (removeListener may be
        // waiting on it for this call to end).
        virtual void midiDevicesChanged (DevicePoller& poller) = 0;
    };

    // intervalMs is the product's one second; tests may pass less.
    explicit DevicePoller (int intervalMs = 1000);
    ~DevicePoller() override;

    void addListener (Listener* listener);
    // Once this returns, the listener is not being called and will not be called again.
    void removeListener (Listener* listener);

    void run() override;

    std::mutex midiInputsMutex;
    std::mutex midiOutputsMutex;
    std::vector<juce::MidiDeviceInfo> midiInputs;
    std::vector<juce::MidiDeviceInfo> midiOutputs;

private:
    bool replaceIfChanged (const juce::Array<juce::MidiDeviceInfo>& current, std::vector<juce::MidiDeviceInfo>& kept, std::mutex& mutex);
    void notifyListeners();

    const int intervalMs;
    // Held for a whole notification, so removal waits for a call in progress; recursive so that a
    // listener may remove itself from inside its callback.
    std::recursive_mutex listenersMutex;
    std::vector<Listener*> listeners;
};
