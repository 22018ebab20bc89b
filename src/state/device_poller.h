#pragma once

#include <condition_variable>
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
    // Once this returns, the listener is not being called and will not be called again (called
    // from inside its own notification, it only ends the calls to come).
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
    // Not held while a listener runs: a listener may wait for a thread that is adding or removing
    // another one. Removal waits only for a call of the listener it removes.
    std::mutex listenersMutex;
    std::condition_variable callEnded;
    std::vector<Listener*> listeners;
    Listener* listenerBeingCalled = nullptr;
};
