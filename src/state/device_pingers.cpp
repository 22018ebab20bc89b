/*
 * Runs one polling thread per device node and acts on changes of that node. A pass in pollOnce
 * reads the device through a weak pointer, and post carries the findings to the message thread,
 * which writes them into the node. A write to "connected" or "tryConnect" comes back through
 * valueTreePropertyChanged, which stops or starts device and poller. Port lists take another way:
 * midiDevicesChanged copies them and handleAsyncUpdate compares the nodes with them. The poller
 * map belongs to the message thread; the mutex guards the two port lists.
 */
#include "state/device_pingers.h"

#include <algorithm>

#include "base/log.h"
#include "base/stoppable_thread.h"
#include "base/thread_checks.h"
#include "state/device_identity.h"
#include "state/device_node_updates.h"
#include "state/identifiers.h"

using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
constexpr int replacedPollerStopMs = 200;
constexpr int removedPollerStopMs = 5000;

bool hasIdentifier (const std::vector<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
{
    return std::any_of (ports.begin(), ports.end(), [&] (const auto& port) { return port.identifier == identifier; });
}
} // namespace

// ---- InfoThread ----

DevicePingers::InfoThread::InfoThread (juce::ValueTree node, int index, DeviceCollectionIfc& r, DevicePingersTiming t)
    : juce::Thread ("DevicePingers InfoThread: " + juce::String (index)), deviceIndex (index), deviceNode (std::move (node)),
      registry (&r), timing (t)
{
    // Started by the owner once a shared_ptr holds it: the thread's first post calls
    // shared_from_this, which is not yet usable while make_shared is still constructing.
}

// Waits without a limit, however long the owner has waited before, since run() uses the members
// until it returns.
DevicePingers::InfoThread::~InfoThread()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

template <class Apply>
void DevicePingers::InfoThread::post (Apply apply)
{
    // Holding `self` keeps this object alive until the message has run, even if the owner has
    // dropped it. `dismissed` is tested on delivery, not on posting, which is how dismiss() also
    // silences messages already queued.
    juce::MessageManager::callAsync ([self = shared_from_this(), apply = std::move (apply)]() mutable {
        if (self->deviceNode.isValid() && ! self->dismissed)
            apply (self->deviceNode);
    });
}

void DevicePingers::InfoThread::postNoResponse()
{
    post ([] (juce::ValueTree& node) { applyNoResponseUpdate (node); });
}

void DevicePingers::InfoThread::run()
{
    while (! threadShouldExit())
    {
        try
        {
            pollOnce();
        }
        catch (...)
        {
            // Swallowed, but never a busy loop: the next pass waits like any other.
        }
        // pollOnce may have asked this thread to end, in which case there is nothing to wait for.
        if (threadShouldExit())
            return;
        // One wait, which a stop ends early.
        waitOnOwnEvent (*this, timing.pollIntervalMs, timing.pause);
    }
    ferrin::log::debug ("DevicePinger::InfoThread exiting");
}

void DevicePingers::InfoThread::pollOnce()
{
    // Without a device, a pass does no more than fetch the pointer; reading starts with the next
    // one, about a second later at the default interval. The device may thus be created after its
    // poller.
    if (device.expired())
    {
        if (registry->hasDevice (deviceIndex))
            device = registry->getDevice (deviceIndex);
        return;
    }

    if (auto locked = device.lock())
    {
        const auto info = locked->getDeviceInfo();
        const bool handshakeRunning = locked->isHandshakeRunning();
        // A lost link or a silent device: waiting for the handshake would show it only after
        // each of its steps had given up.
        const bool lost = locked->isDeviceLost();
        // The reference is given back at once and each getter takes its own, because the
        // collection keeps a retired device for as long as somebody holds it.
        locked.reset();

        // A lost device is given up even if its name is known. Without a name, a running handshake
        // means try again next pass, and no handshake means the device is silent.
        if (lost || (info.name.empty() && ! handshakeRunning))
        {
            // The exit flag is set before posting: the posted write can make connectedChanged wait
            // for this very thread to end.
            signalThreadShouldExit();
            postNoResponse();
            return;
        }
        if (info.name.empty())
            return;
    }

    // False for a device gone or without the feature: nothing to show, and the next pass asks again.
    (void) getPingResponse();
    (void) getSoftwareVersion();
    (void) getStorageStats();
    (void) getGUID();
}

bool DevicePingers::InfoThread::getPingResponse()
{
    auto locked = device.lock();
    if (locked == nullptr)
        return false;
    // This pass reads what the previous handshake left; the new one refreshes it for the next.
    if (! locked->isHandshakeRunning())
        (void) locked->startHandshake(); // one that cannot start now is started by the next pass

    auto info = locked->getDeviceInfo();
    // applyPingUpdate also sets "connected", so nothing is posted until a handshake has supplied a
    // name. True here means that the device still exists, not that the node was updated.
    if (info.name.empty())
        return true;
    auto support = methodSupportFromIds (info.supportedCommands);
    post ([info = std::move (info), support = std::move (support)] (juce::ValueTree& node) { applyPingUpdate (node, info, support); });
    return true;
}

bool DevicePingers::InfoThread::getSoftwareVersion()
{
    auto locked = device.lock();
    if (locked == nullptr)
        return false;
    auto version = locked->getSoftwareVersion();
    // An answer without a suffix is not posted, so the node keeps the version it had.
    if (! version.versionSuffix.empty())
        post ([version = std::move (version)] (juce::ValueTree& node) { applyVersionUpdate (node, version); });
    return true;
}

bool DevicePingers::InfoThread::getStorageStats()
{
    auto locked = device.lock();
    if (locked == nullptr || ! locked->isStorageSpaceSupported())
        return false;
    const auto storage = locked->getStorageSpace();
    post ([storage] (juce::ValueTree& node) { applyStorageUpdate (node, storage); });
    return true;
}

bool DevicePingers::InfoThread::getGUID()
{
    auto locked = device.lock();
    if (locked == nullptr || ! locked->isDeviceMachineUIDSupported())
        return false;
    uint32_t uid = 0;
    // A uid of 0 counts as none and leaves the node's guid alone, even when the call succeeded.
    if (locked->deviceMachineUID (uid).ok && uid != 0)
        post ([uid] (juce::ValueTree& node) { applyMachineUidUpdate (node, uid); });
    return true;
}

// ---- DevicePingers ----

DevicePingers::DevicePingers (juce::ValueTree devices, DeviceCollectionIfc& r, DevicePingersTiming t)
    : devicesNode (std::move (devices)), registry (&r), timing (t)
{
    devicesNode.addListener (this);
}

// The listener goes first, so that no new poller can appear while the others are being stopped.
// The pollers use the registry through a plain pointer, so it must outlive this object.
DevicePingers::~DevicePingers()
{
    devicesNode.removeListener (this);
    cancelPendingUpdate();
    for (auto& [index, poller] : pollers)
        stopThreadWithoutKill (*poller, removedPollerStopMs);
    pollers.clear();
}

bool DevicePingers::isPollerRunning (int deviceIndex) const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto entry = pollers.find (deviceIndex);
    // A poller whose thread has ended stays in the map, so that tryConnectChanged can start it
    // again; hasPoller can be true while this is false.
    return entry != pollers.end() && entry->second->isThreadRunning();
}

void DevicePingers::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (parent != devicesNode)
        return;
    const int deviceIndex = deviceUidFromTree (child);
    if (const auto entry = pollers.find (deviceIndex); entry != pollers.end())
    {
        // The registry has already stopped the old device, so the old poller may have found it
        // silent: a "No response" of it, applied to the old node, would stop the new device too.
        entry->second->dismiss();
        stopThreadWithoutKill (*entry->second, replacedPollerStopMs);
        pollers.erase (entry);
    }
    auto poller = std::make_shared<InfoThread> (child, deviceIndex, *registry, timing);
    poller->startThread();
    pollers[deviceIndex] = std::move (poller);
}

void DevicePingers::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (parent != devicesNode)
        return;
    // The map's keys come from deviceUidFromTree, so the node's "deviceIndex" property must hold
    // that same number for the poller to be found. A node without the property is passed over.
    const int deviceIndex = child.getProperty (IDs::deviceIndex, -1);
    if (deviceIndex < 0)
        return;
    if (const auto entry = pollers.find (deviceIndex); entry != pollers.end())
    {
        if (entry->second->isThreadRunning())
            stopThreadWithoutKill (*entry->second, removedPollerStopMs);
        pollers.erase (entry);
    }
}

void DevicePingers::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (node.getParent() != devicesNode)
        return;
    // Removing a property is also reported as a change; without the second test, a removed
    // "connected" would read as false and stop the device.
    if (property == IDs::connected && node.hasProperty (IDs::connected))
        connectedChanged (node);
    else if (property == IDs::tryConnect)
        tryConnectChanged (node);
}

void DevicePingers::connectedChanged (juce::ValueTree& node)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const int deviceIndex = deviceUidFromTree (node);
    auto device = registry->getDevice (deviceIndex);
    if ((bool) node.getProperty (IDs::connected, false))
        return;

    if (const auto entry = pollers.find (deviceIndex); entry != pollers.end())
    {
        auto& poller = *entry->second;
        poller.signalThreadShouldExit();
        poller.notify(); // ends its pause
        // The device is stopped only after its poller has ended, so no pass runs into the stop.
        // This blocks the message thread with no limit, in steps of 50 ms: a poller that ends
        // after 120 ms is noticed at about 150. The poller's own posts cannot deadlock with it,
        // since callAsync queues them without waiting.
        while (poller.isThreadRunning())
            juce::Thread::sleep (50);
    }
    if (auto locked = device.lock())
        locked->stop();
}

void DevicePingers::tryConnectChanged (juce::ValueTree& node)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The false written after an answer or a failure arrives here too and must not start anything.
    if (! (bool) node.getProperty (IDs::tryConnect, true))
        return;

    const int deviceIndex = deviceUidFromTree (node);
    // A device missing from the registry is no failure: the poller is started all the same and
    // picks the device up once it exists.
    if (auto device = registry->getDevice (deviceIndex).lock())
    {
        // Reopening a transport throws; nothing of it may reach the message loop.
        auto failed = [&node] (bool withMessage) {
            // When this changes the value, connectedChanged runs inside the call, so poller and
            // device are already stopped when "tryConnect" is cleared.
            node.setProperty (IDs::connected, false, nullptr);
            node.setProperty (IDs::tryConnect, false, nullptr);
            if (withMessage)
                node.setProperty (IDs::errorMessage, "No response", nullptr);
        };
        try
        {
            // A start that returns false leaves "errorMessage" as it was; one that throws writes
            // it.
            if (! device->start())
            {
                failed (false);
                return;
            }
        }
        catch (const std::exception& e)
        {
            ferrin::log::error ("Device start failed: {}", e.what());
            failed (true);
            return;
        }
        catch (...)
        {
            ferrin::log::error ("Device start failed");
            failed (true);
            return;
        }
    }

    // The same InfoThread object is used again, as startThread clears the earlier exit request. A
    // thread that is still running just carries on.
    if (const auto entry = pollers.find (deviceIndex); entry != pollers.end() && ! entry->second->isThreadRunning())
        entry->second->startThread();
}

// Takes this object's lock first and then the poller's mutexes, one after the other; code that
// holds one of those must not wait for `lock`. Several calls before the message thread gets round
// to it lead to one handleAsyncUpdate, which sees the latest lists.
void DevicePingers::midiDevicesChanged (DevicePoller& poller)
{
    const std::lock_guard<std::mutex> guard (lock);
    {
        const std::lock_guard<std::mutex> inputsGuard (poller.midiInputsMutex);
        inputs = poller.midiInputs;
    }
    {
        const std::lock_guard<std::mutex> outputsGuard (poller.midiOutputsMutex);
        outputs = poller.midiOutputs;
    }
    triggerAsyncUpdate();
}

void DevicePingers::handleAsyncUpdate()
{
    // Held to the end, also through removeChild, whose listeners run inside the call. The mutex is
    // not recursive, so valueTreeChildRemoved must not take it.
    const std::lock_guard<std::mutex> guard (lock);
    // Nodes are collected first and removed afterwards, because removing one inside the loop would
    // shift the children being iterated.
    std::vector<juce::ValueTree> vanished;
    for (auto child : devicesNode)
    {
        const auto inputId = child.getProperty (IDs::midiInputIdentifier, -1).toString();
        const auto outputId = child.getProperty (IDs::midiOutputIdentifier, -1).toString();
        // Both ports are needed: a node whose output is still listed goes as well once its input
        // is missing.
        if (hasIdentifier (inputs, inputId) && hasIdentifier (outputs, outputId))
            continue;

        const int deviceIndex = child.getProperty (IDs::deviceIndex, 0);
        // This only asks the thread to end; the wait for it comes in valueTreeChildRemoved, when
        // the node is taken out below.
        if (const auto entry = pollers.find (deviceIndex); entry != pollers.end())
            entry->second->signalThreadShouldExit();
        if (auto device = registry->getDevice (deviceIndex).lock())
            device->stop();
        ferrin::log::info ("The ports of device {} vanished: removing it", child.getProperty (IDs::name, inputId).toString());
        vanished.push_back (child);
    }
    for (auto& child : vanished)
        devicesNode.removeChild (child, nullptr);
}
