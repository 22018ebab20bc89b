#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "state/rpc_device_factory.h"

// The one place that owns device objects; everybody else holds them through weak pointers.
class DeviceCollectionIfc
{
public:
    virtual ~DeviceCollectionIfc() = default;
    virtual std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> getDevice (int deviceIndex) = 0;
    virtual bool hasDevice (int deviceIndex) = 0;
    // Removes every DEVICE node on the message thread; from another thread it is posted, not awaited.
    virtual void removeChild() = 0;
};

// Turns DEVICE nodes into device objects. A removed (or replaced) device is stopped and parked in a
// graveyard, which a timer empties on the message thread once a device has stopped and nobody else
// holds it, so that no other thread ever destroys a device. The timer runs only while the graveyard
// holds a device: an idle program is not woken to look through an empty one.
class DeviceCollection : public DeviceCollectionIfc, public juce::ValueTree::Listener
{
public:
    static constexpr int graveyardIntervalMs = 500;

    DeviceCollection (juce::ValueTree devices, RpcDeviceFactoryIfc* factory, int graveyardPeriodMs = graveyardIntervalMs);
    ~DeviceCollection() override;

    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> getDevice (int deviceIndex) override;
    bool hasDevice (int deviceIndex) override;
    void removeChild() override;

    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> createMidiDevice (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output);
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> createEngineDevice (const juce::String& host, int port, juce::int64 deviceUID);

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    // Devices retired and not yet destroyed (message thread).
    size_t graveyardSize() const { return graveyard.size(); }
    // How often the graveyard has been looked through (message thread); lets a test wait for a pass.
    int graveyardPasses() const { return deleter.passes; }
    // Whether the graveyard's timer is running (message thread).
    bool graveyardTimerRunning() const { return deleter.isTimerRunning(); }

private:
    class GraveyardDeviceDeleter : public juce::Timer
    {
    public:
        explicit GraveyardDeviceDeleter (DeviceCollection& owner) : collection (owner) {}
        ~GraveyardDeviceDeleter() override { stopTimer(); }
        void timerCallback() override;
        int passes = 0;

    private:
        DeviceCollection& collection;
    };

    template <class Create>
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> storeDevice (int deviceIndex, Create&& create);
    // Under the lock, message thread.
    void retire (std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> device);

    const int graveyardPeriodMs;
    juce::ValueTree devicesNode;
    std::unordered_map<int, std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>> devices;
    std::vector<std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>> graveyard;
    std::recursive_mutex lock;
    GraveyardDeviceDeleter deleter;
    RpcDeviceFactoryIfc* factory;
};
