#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "base/stoppable_thread.h"
#include "state/device_collection.h"
#include "state/device_poller.h"

// The product's pacing; tests inject shorter times.
struct DevicePingersTiming
{
    int pollIntervalMs = 1000;
    // The pause between passes, for tests.
    WaitHooks pause {};
};

// Keeps one information poller per DEVICE node, which copies what the device object learnt into
// the node; starts devices on "tryConnect", stops them when "connected" drops, and removes nodes
// whose MIDI ports have vanished.
class DevicePingers : public juce::ValueTree::Listener, public DevicePoller::Listener, public juce::AsyncUpdater
{
public:
    class InfoThread : public juce::Thread, public std::enable_shared_from_this<InfoThread>
    {
    public:
        // Starts polling at once.
        InfoThread (juce::ValueTree deviceNode, int deviceIndex, DeviceCollectionIfc& registry, DevicePingersTiming timing = {});
        ~InfoThread() override;
        void run() override;
        // Message thread: a replaced poller writes nothing more, also what it posted before.
        void dismiss() { dismissed = true; }

    private:
        [[nodiscard]] bool getPingResponse();
        [[nodiscard]] bool getSoftwareVersion();
        [[nodiscard]] bool getStorageStats();
        [[nodiscard]] bool getGUID();
        void pollOnce();
        void postNoResponse();
        template <class Apply>
        void post (Apply apply);

        const int deviceIndex;
        std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
        juce::ValueTree deviceNode;
        DeviceCollectionIfc* registry;
        const DevicePingersTiming timing;
        bool dismissed = false; // message thread only
    };

    DevicePingers (juce::ValueTree devices, DeviceCollectionIfc& registry, DevicePingersTiming timing = {});
    ~DevicePingers() override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void midiDevicesChanged (DevicePoller& poller) override;
    void handleAsyncUpdate() override;

    // Message thread.
    bool hasPoller (int deviceIndex) const { return pollers.count (deviceIndex) != 0; }
    bool isPollerRunning (int deviceIndex) const;

private:
    void connectedChanged (juce::ValueTree& node);
    void tryConnectChanged (juce::ValueTree& node);

    juce::ValueTree devicesNode;
    std::unordered_map<int, std::shared_ptr<InfoThread>> pollers;
    DeviceCollectionIfc* registry;
    std::mutex lock;
    std::vector<juce::MidiDeviceInfo> inputs;
    std::vector<juce::MidiDeviceInfo> outputs;
    const DevicePingersTiming timing;
};
