/*
 * Creates a device object for each usable node added to the devices tree and sees it through to
 * its destruction. An added node goes through the factory into storeDevice, which files the device
 * under its uid; a removed or replaced device goes to retire, which stops and parks it until the
 * timer may let it go. Poller threads look devices up while the message thread changes the map, so
 * the map is read and written under the lock. The graveyard has no lock of its own in the timer's
 * pass and therefore belongs to the message thread.
 */
#include "state/device_collection.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_link/message_thread_call.h"
#include "device_link/midi_device_lists.h"
#include "state/device_identity.h"
#include "state/identifiers.h"

using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
// The result points into `ports`, so the caller must keep that array alive while using it; null
// when no port matches.
const juce::MidiDeviceInfo* findByIdentifier (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
{
    for (const auto& port : ports)
        if (port.identifier == identifier)
            return &port;
    return nullptr;
}
} // namespace

DeviceCollection::DeviceCollection (juce::ValueTree tree, RpcDeviceFactoryIfc* f, int periodMs)
    : graveyardPeriodMs (periodMs), devicesNode (std::move (tree)), deleter (*this), factory (f)
{
    devicesNode.addListener (this);
}

DeviceCollection::~DeviceCollection()
{
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        for (auto& [index, device] : devices)
            if (device != nullptr)
                device->stop();
        devices.clear();
    }
    // The timer stops before the graveyard is emptied. Parked devices are let go here without
    // asking isStopped; retire has already called stop on them.
    deleter.stopTimer();
    graveyard.clear();
    devicesNode.removeListener (this);
}

std::weak_ptr<RpcDeviceIfc> DeviceCollection::getDevice (int deviceIndex)
{
    if (! hasDevice (deviceIndex))
        return {};
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // hasDevice has released the lock again, so the entry may have gone since: the map is searched
    // anew rather than trusting the first answer.
    const auto entry = devices.find (deviceIndex);
    return entry == devices.end() ? std::weak_ptr<RpcDeviceIfc> {} : std::weak_ptr<RpcDeviceIfc> (entry->second);
}

bool DeviceCollection::hasDevice (int deviceIndex)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return devices.count (deviceIndex) != 0;
}

void DeviceCollection::removeChild()
{
    // The copy refers to the same underlying node, so a posted call does not need this collection
    // to be alive still.
    auto node = devicesNode;
    (void) norvane::juce_tools::callOnMessageThreadAwaitable ([node]() mutable { node.removeAllChildren (nullptr); });
}

// Runs `create` under the lock. An exception leaves the map as it was and gives an empty pointer.
// A null result is stored, though: hasDevice then says true while getDevice yields nothing.
template <class Create>
std::weak_ptr<RpcDeviceIfc> DeviceCollection::storeDevice (int deviceIndex, Create&& create)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    std::shared_ptr<RpcDeviceIfc> device;
    try
    {
        device = create();
    }
    catch (...)
    {
        return {};
    }

    auto& entry = devices[deviceIndex];
    // A replaced device may still be running: it goes the way of a removed one.
    if (entry != nullptr && entry != device)
        retire (std::move (entry));
    entry = std::move (device);
    return entry;
}

// The key comes from the same two identifiers that deviceUidFromTree reads from the node, which is
// how a later removal finds this entry.
std::weak_ptr<RpcDeviceIfc> DeviceCollection::createMidiDevice (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return storeDevice (midiDeviceUid (input.identifier, output.identifier),
                        [&] { return factory->createMidiDevice (input, output); });
}

std::weak_ptr<RpcDeviceIfc> DeviceCollection::createEngineDevice (const juce::String& host, int port, juce::int64 deviceUID)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return storeDevice (engineDeviceUid (host, port, deviceUID), [&] { return factory->createEngineDevice (host, port); });
}

void DeviceCollection::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A tree listener also hears of children added further down; those are not device nodes.
    if (parent != devicesNode)
        return;

    const auto protocol = child.getProperty (IDs::transportProtocol, juce::String()).toString();
    if (protocol == "MIDI")
    {
        const auto inputId = child.getProperty (IDs::midiInputIdentifier, "<Error>").toString();
        const auto outputId = child.getProperty (IDs::midiOutputIdentifier, "<Error>").toString();
        // Both lists must stay in local variables, because `input` and `output` point into them.
        // If either port is absent, the node stays without a device.
        const auto inputs = norvane::juce_tools::getAvailableMidiDevices<juce::MidiInput>();
        const auto outputs = norvane::juce_tools::getAvailableMidiDevices<juce::MidiOutput>();
        const auto* input = findByIdentifier (inputs, inputId);
        const auto* output = findByIdentifier (outputs, outputId);
        if (input != nullptr && output != nullptr)
            createMidiDevice (*input, *output);
    }
    else if (protocol == "Engine")
    {
        const int port = child.getProperty (IDs::hostPort, -1);
        if (port == -1)
            return;
        // These fallbacks must equal those in deviceUidFromTree, or the device would be stored
        // under one uid and looked for under another.
        createEngineDevice (child.getProperty (IDs::hostUrl, "127.0.0.1").toString(), port,
                            (juce::int64) child.getProperty (IDs::deviceUID, (juce::int64) -1));
    }
    else
    {
        ferrin::log::error ("Unkown protocol: {}", child.toXmlString());
    }
}

void DeviceCollection::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (parent != devicesNode)
        return;

    const std::lock_guard<std::recursive_mutex> guard (lock);
    // A node of unknown protocol has uid 0; with that key gone, it ends at the hasDevice check
    // below.
    devices.erase (0);

    const int deviceIndex = deviceUidFromTree (child);
    if (! hasDevice (deviceIndex))
        return;
    auto device = std::move (devices[deviceIndex]);
    devices.erase (deviceIndex);
    if (device != nullptr)
        retire (std::move (device));
}

void DeviceCollection::retire (std::shared_ptr<RpcDeviceIfc> device)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A second entry for the same device would hold its use count at 2, and the timer, which wants
    // at most 1, would never release it.
    if (std::find (graveyard.begin(), graveyard.end(), device) != graveyard.end())
        return;
    device->stop();
    graveyard.push_back (std::move (device));
    // Starting a running timer again would reset its countdown, so a series of removals could keep
    // putting off the next pass.
    if (! deleter.isTimerRunning())
        deleter.startTimer (graveyardPeriodMs);
}

// A count of 1 is the graveyard's own reference; a poller that has locked its weak pointer makes
// it 2 and the device waits for a later pass. With a 500 ms period, a device that reports itself
// stopped after 1200 ms goes in the third pass, at about 1500 ms.
void DeviceCollection::GraveyardDeviceDeleter::timerCallback()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& parked = collection.graveyard;
    // Erasing the last owner destroys the device here, on the message thread.
    parked.erase (std::remove_if (parked.begin(), parked.end(),
                                  [] (const std::shared_ptr<RpcDeviceIfc>& device) {
                                      return device == nullptr || (device.use_count() <= 1 && device->isStopped());
                                  }),
                  parked.end());
    ++passes;
    if (parked.empty())
        stopTimer();
}
