/*
 * Provides in-process MIDI port pairs: VirtualMidiPortPair acts as the device, and the ports
 * opened through the backend act as the computer's side. Both sides share one
 * VirtualPortPairState, which lives until the last of them is gone. Messages to the computer are
 * queued on each started input and reach its callback on that input's thread; messages to the
 * device run the receiver on the sender's thread. Locks nest in one order, backend, pair, then
 * queue, and receiverLock is taken with none of these held.
 */
#include "device_link/virtual_midi_ports.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace norvane::midi_rpc
{
class VirtualMidiInputPort;

struct VirtualPortPairState
{
    // Filled in by createPortPair before the state is shared and only read afterwards, so these
    // need no lock.
    juce::MidiDeviceInfo inputInfo, outputInfo;

    mutable std::mutex lock;
    // Clearing present hides the pair and stops new traffic both ways; setting inUse leaves it
    // listed but refuses new opens. Ports already open stay open in either case.
    bool present = true;
    bool inUse = false;
    // Not owned: each input adds itself when built and removes itself when destroyed, both under
    // lock, so a pointer found here under lock is to a live port.
    std::vector<VirtualMidiInputPort*> openInputs;
    int openOutputs = 0;

    // Held while the receiver runs, so that replacing it waits for a call in progress.
    std::mutex receiverLock;
    // Runs with receiverLock held, so it must not replace itself or send through an output of the
    // same pair. It may call sendToComputer, which takes other locks.
    std::function<void (const juce::MidiMessage&)> receiver;
};

// Delivers on a thread of its own; destruction waits for a running callback, as ALSA's does.
class VirtualMidiInputPort : public MidiInputPort
{
public:
    VirtualMidiInputPort (std::shared_ptr<VirtualPortPairState> s, juce::MidiInputCallback* cb)
        : state (std::move (s)), callback (cb)
    {
        {
            const std::lock_guard<std::mutex> guard (state->lock);
            state->openInputs.push_back (this);
        }
        // Started in the body, once every member the thread uses has been constructed. Nothing is
        // queued until start() is called.
        thread = std::thread ([this] { deliverUntilClosed(); });
    }

    // The order matters: leaving openInputs first stops new messages, closing then ends the loop,
    // and join waits for a callback in progress. The port must therefore not be destroyed from
    // within its own callback.
    ~VirtualMidiInputPort() override
    {
        {
            const std::lock_guard<std::mutex> guard (state->lock);
            std::erase (state->openInputs, this);
        }
        {
            // Set under queueLock so that the thread cannot test the flag, miss the notification
            // and then sleep for good.
            const std::lock_guard<std::mutex> guard (queueLock);
            closing = true;
        }
        queueChanged.notify_one();
        thread.join();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return state->inputInfo; }
    void start() override { started = true; }
    // Does not wait for a running callback or empty the queue; a message still queued is discarded
    // if the port is stopped when its turn comes.
    void stop() override { started = false; }

    // Called under the pair's lock.
    void enqueue (const juce::MidiMessage& message)
    {
        // Messages sent before start() are dropped, not kept for later.
        if (! started)
            return;
        {
            const std::lock_guard<std::mutex> guard (queueLock);
            queue.push_back (message);
        }
        queueChanged.notify_one();
    }

private:
    // As the framework's input does, a long SysEx message is shown in parts while it gathers,
    // before it is delivered whole.
    void deliver (const juce::MidiMessage& message)
    {
        // Each part starts at the first byte and grows: a SysEx message of 10000 bytes is shown at
        // 4096 and 8192 bytes, then delivered whole. One of exactly 4096 bytes gets no partial
        // call.
        constexpr int partBytes = 4096;
        const auto* raw = message.getRawData();
        const int size = message.getRawDataSize();
        if (message.isSysEx())
            for (int shown = partBytes; shown < size; shown += partBytes)
                callback->handlePartialSysexMessage (nullptr, raw, shown, 0.0);
        callback->handleIncomingMidiMessage (nullptr, message);
    }

    void deliverUntilClosed()
    {
        std::unique_lock<std::mutex> guard (queueLock);
        for (;;)
        {
            queueChanged.wait (guard, [this] { return closing || ! queue.empty(); });
            // Tested before the queue is read, so messages still waiting at destruction are
            // discarded.
            if (closing)
                return;
            auto message = std::move (queue.front());
            queue.pop_front();
            // The callback runs without queueLock, so senders can go on queueing however long it
            // takes.
            guard.unlock();
            if (started)
                deliver (message);
            guard.lock();
        }
    }

    std::shared_ptr<VirtualPortPairState> state;
    juce::MidiInputCallback* callback;
    std::atomic<bool> started { false };

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<juce::MidiMessage> queue;
    bool closing = false;
    std::thread thread;
};

namespace
{
class VirtualMidiOutputPort : public MidiOutputPort
{
public:
    explicit VirtualMidiOutputPort (std::shared_ptr<VirtualPortPairState> s) : state (std::move (s))
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        ++state->openOutputs;
    }

    ~VirtualMidiOutputPort() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        --state->openOutputs;
    }

    // The pair's lock is released before the receiver runs, so the receiver can answer at once
    // through sendToComputer, which takes that lock. Holding receiverLock makes sends from several
    // outputs reach the device one at a time.
    void sendMessageNow (const juce::MidiMessage& message) override
    {
        {
            const std::lock_guard<std::mutex> guard (state->lock);
            if (! state->present)
                return;
        }
        const std::lock_guard<std::mutex> guard (state->receiverLock);
        if (state->receiver)
            state->receiver (message);
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return state->outputInfo; }

private:
    std::shared_ptr<VirtualPortPairState> state;
};

juce::String nextVirtualIdentifier()
{
    // Shared by the whole process, so identifiers differ even between backends: the first pair
    // gets virtual-1-in and virtual-1-out.
    static std::atomic<int> counter { 0 };
    return "virtual-" + juce::String (++counter);
}
} // namespace

VirtualMidiPortPair::VirtualMidiPortPair (std::shared_ptr<VirtualPortPairState> s) : state (std::move (s)) {}

// Ports may outlive the pair because they share its state, but they pass nothing new once it is
// absent. Clearing the receiver waits for a running call, so whatever it captured may be destroyed
// afterwards.
VirtualMidiPortPair::~VirtualMidiPortPair()
{
    setPresent (false);
    setDeviceReceiver (nullptr);
}

juce::MidiDeviceInfo VirtualMidiPortPair::getInputInfo() const { return state->inputInfo; }
juce::MidiDeviceInfo VirtualMidiPortPair::getOutputInfo() const { return state->outputInfo; }

void VirtualMidiPortPair::setDeviceReceiver (std::function<void (const juce::MidiMessage&)> receiver)
{
    const std::lock_guard<std::mutex> guard (state->receiverLock);
    state->receiver = std::move (receiver);
}

void VirtualMidiPortPair::sendToComputer (const juce::MidiMessage& message)
{
    // Held over the whole loop so that no input can be destroyed while it is being handed the
    // message. The wait is short, as enqueue never runs a callback.
    const std::lock_guard<std::mutex> guard (state->lock);
    if (! state->present)
        return;
    for (auto* input : state->openInputs)
        input->enqueue (message);
}

void VirtualMidiPortPair::setPresent (bool present)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->present = present;
}

void VirtualMidiPortPair::setInUse (bool inUse)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->inUse = inUse;
}

int VirtualMidiPortPair::getOpenInputCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return static_cast<int> (state->openInputs.size());
}

int VirtualMidiPortPair::getOpenOutputCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->openOutputs;
}

std::unique_ptr<VirtualMidiPortPair> VirtualMidiPortBackend::createPortPair (const juce::String& name)
{
    auto state = std::make_shared<VirtualPortPairState>();
    const auto identifier = nextVirtualIdentifier();
    state->inputInfo = { name, identifier + "-in" };
    state->outputInfo = { name, identifier + "-out" };
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The backend holds weak pointers, so it keeps no pair alive; entries whose pair and ports
        // are all gone are swept out here.
        std::erase_if (pairs, [] (const auto& pair) { return pair.expired(); });
        pairs.push_back (state);
    }
    return std::make_unique<VirtualMidiPortPair> (std::move (state));
}

// Returns owning pointers to the pairs present at this moment, so callers can use them after the
// backend's lock is released.
std::vector<std::shared_ptr<VirtualPortPairState>> VirtualMidiPortBackend::presentPairs()
{
    std::vector<std::shared_ptr<VirtualPortPairState>> result;
    const std::lock_guard<std::mutex> guard (lock);
    for (const auto& weak : pairs)
        if (auto pair = weak.lock())
        {
            const std::lock_guard<std::mutex> pairGuard (pair->lock);
            if (pair->present)
                result.push_back (std::move (pair));
        }
    return result;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPortBackend::getAvailableInputs()
{
    juce::Array<juce::MidiDeviceInfo> infos;
    for (const auto& pair : presentPairs())
        infos.add (pair->inputInfo);
    return infos;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPortBackend::getAvailableOutputs()
{
    juce::Array<juce::MidiDeviceInfo> infos;
    for (const auto& pair : presentPairs())
        infos.add (pair->outputInfo);
    return infos;
}

// An unknown identifier, an absent pair and one in use all give an empty pointer. Identifiers are
// unique, so the first match decides.
std::shared_ptr<VirtualPortPairState> VirtualMidiPortBackend::findOpenable (const juce::String& identifier, bool input)
{
    for (auto& pair : presentPairs())
        if ((input ? pair->inputInfo : pair->outputInfo).identifier == identifier)
        {
            const std::lock_guard<std::mutex> guard (pair->lock);
            return pair->inUse ? nullptr : pair;
        }
    return {};
}

std::unique_ptr<MidiInputPort> VirtualMidiPortBackend::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    // Refused here because the delivery thread calls the callback without checking it.
    if (callback == nullptr)
        return {};
    if (auto pair = findOpenable (identifier, true))
        return std::make_unique<VirtualMidiInputPort> (std::move (pair), callback);
    return {};
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortBackend::openOutput (const juce::String& identifier)
{
    // The same output may be opened more than once; each port adds one to openOutputs until it is
    // destroyed.
    if (auto pair = findOpenable (identifier, false))
        return std::make_unique<VirtualMidiOutputPort> (std::move (pair));
    return {};
}
} // namespace norvane::midi_rpc
