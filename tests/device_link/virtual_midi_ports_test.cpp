/*
 * Drives MIDI ports that are made in code through listing, opening, sending and closing. A test
 * creates a pair, opens its input or output by the identifier the pair reports, and plays the
 * device's side through the pair object: sending, being unplugged, being in use. Input messages
 * arrive on another thread, so those tests poll with waitUntil and share results through a mutex
 * or atomics. Output messages have reached the receiver by the time sendMessageNow returns, so
 * they are compared at once.
 */
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "device_link/midi_device_lists.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::pumpUntil;
using ferrin::testing::waitUntil;

namespace
{
// The delivering thread appends while the test thread reads, so both vectors are guarded by lock.
// They grow together: entry n of threads is the thread that brought entry n of received.
struct RecordingCallback : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (message.getNoteNumber());
        threads.push_back (std::this_thread::get_id());
    }
    std::vector<int> notes() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }
    mutable std::mutex lock;
    std::vector<int> received;
    std::vector<std::thread::id> threads;
};

juce::MidiMessage note (int number) { return juce::MidiMessage::noteOn (1, number, 0.5f); }
} // namespace

TEST (VirtualMidiPorts, PairsAppearInAndVanishFromThePortListsOfTheInstalledBackend)
{
    auto backend = std::make_shared<VirtualMidiPortBackend>();
    const ScopedMidiPortBackend installed (backend);
    using norvane::juce_tools::getAvailableMidiDevices;

    // Two pairs under one name: ports are opened by identifier, so the identifiers have to differ
    // between the pairs and also between the two ends of one pair.
    auto first = backend->createPortPair ("Device A");
    auto second = backend->createPortPair ("Device A");
    EXPECT_NE (first->getInputInfo().identifier, second->getInputInfo().identifier);
    EXPECT_NE (first->getInputInfo().identifier, first->getOutputInfo().identifier);

    EXPECT_EQ (getAvailableMidiDevices<juce::MidiInput>(), (juce::Array<juce::MidiDeviceInfo> { first->getInputInfo(), second->getInputInfo() }));
    EXPECT_EQ (getAvailableMidiDevices<juce::MidiOutput>(), (juce::Array<juce::MidiDeviceInfo> { first->getOutputInfo(), second->getOutputInfo() }));

    first->setPresent (false);
    EXPECT_EQ (getAvailableMidiDevices<juce::MidiInput>(), (juce::Array<juce::MidiDeviceInfo> { second->getInputInfo() }));
    first->setPresent (true);
    EXPECT_EQ (getAvailableMidiDevices<juce::MidiOutput>().size(), 2);

    second.reset();
    EXPECT_EQ (getAvailableMidiDevices<juce::MidiInput>(), (juce::Array<juce::MidiDeviceInfo> { first->getInputInfo() }));
    EXPECT_EQ (getAvailableMidiDevices<juce::MidiOutput>(), (juce::Array<juce::MidiDeviceInfo> { first->getOutputInfo() }));
}

TEST (VirtualMidiPorts, OpeningIsRefusedForUnknownAbsentOrInUsePorts)
{
    VirtualMidiPortBackend backend;
    auto pair = backend.createPortPair ("Device");
    RecordingCallback callback;

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool opens;
    };
    // The cases run in this order on one pair. "unplugged" leaves it absent, so "in use" first
    // sets it present again; otherwise the refusal would come from absence and prove nothing about
    // use.
    const std::vector<Case> cases {
        { "present", [&] { pair->setPresent (true); pair->setInUse (false); }, true },
        { "unplugged", [&] { pair->setPresent (false); }, false },
        { "in use", [&] { pair->setPresent (true); pair->setInUse (true); }, false },
    };
    for (const auto& c : cases)
    {
        c.arrange();
        // The returned port is a temporary and is closed at the end of the statement, so no case
        // finds a port still open from the one before.
        EXPECT_EQ (backend.openInput (pair->getInputInfo().identifier, &callback) != nullptr, c.opens) << c.what;
        EXPECT_EQ (backend.openOutput (pair->getOutputInfo().identifier) != nullptr, c.opens) << c.what;
    }
    EXPECT_EQ (backend.openInput ("no such port", &callback), nullptr);
    EXPECT_EQ (backend.openOutput (pair->getInputInfo().identifier), nullptr); // an input's identifier names no output
}

TEST (VirtualMidiPorts, InputDeliversInOrderOnItsOwnThreadOnlyWhileStarted)
{
    VirtualMidiPortBackend backend;
    auto pair = backend.createPortPair ("Device");
    RecordingCallback callback;
    auto input = backend.openInput (pair->getInputInfo().identifier, &callback);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getDeviceInfo(), pair->getInputInfo());
    EXPECT_EQ (pair->getOpenInputCount(), 1);

    pair->sendToComputer (note (1)); // not started: dropped
    input->start();
    for (int n = 2; n <= 6; ++n)
        pair->sendToComputer (note (n));
    // Five notes, 2 to 6, are due. Delivery runs on another thread, so the list is compared after
    // the count is reached. Had note 1 been queued until start(), it would stand at the front.
    ASSERT_TRUE (waitUntil ([&] { return callback.notes().size() == 5; }));
    EXPECT_EQ (callback.notes(), (std::vector<int> { 2, 3, 4, 5, 6 }));
    {
        const std::lock_guard<std::mutex> guard (callback.lock);
        for (const auto& id : callback.threads)
            EXPECT_NE (id, std::this_thread::get_id());
    }

    pair->setPresent (false);
    pair->sendToComputer (note (7)); // unplugged: carries nothing
    pair->setPresent (true);
    // Note 8 has to be dropped, not held for the next start(). The sixth entry must be 9: with
    // order kept, a 7 or 8 let through would stand there instead.
    input->stop();
    pair->sendToComputer (note (8));
    input->start();
    pair->sendToComputer (note (9));
    ASSERT_TRUE (waitUntil ([&] { return callback.notes().size() == 6; }));
    EXPECT_EQ (callback.notes().back(), 9);

    input.reset();
    EXPECT_EQ (pair->getOpenInputCount(), 0);
}

TEST (VirtualMidiPorts, OutputReachesTheDeviceReceiverWhilePresent)
{
    VirtualMidiPortBackend backend;
    auto pair = backend.createPortPair ("Device");
    std::vector<int> received;
    pair->setDeviceReceiver ([&] (const juce::MidiMessage& m) { received.push_back (m.getNoteNumber()); });

    auto output = backend.openOutput (pair->getOutputInfo().identifier);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getDeviceInfo(), pair->getOutputInfo());
    EXPECT_EQ (pair->getOpenOutputCount(), 1);
    output->sendMessageNow (note (10));
    pair->setPresent (false);
    output->sendMessageNow (note (11));
    pair->setPresent (true);
    output->sendMessageNow (note (12));
    EXPECT_EQ (received, (std::vector<int> { 10, 12 }));

    pair.reset(); // unplugged for good: the open port carries nothing
    output->sendMessageNow (note (13));
    EXPECT_EQ (received.size(), 2u);
}

TEST (VirtualMidiPorts, DestroyingAnInputWaitsForItsRunningCallback)
{
    VirtualMidiPortBackend backend;
    auto pair = backend.createPortPair ("Device");

    struct BlockingCallback : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
        {
            entered = true;
            // Keeps the delivering thread inside the callback until the test releases it. The
            // limit lets the thread go if the test returns early and never sets released.
            waitUntil ([this] { return released.load(); }, 30000);
            finished = true;
        }
        std::atomic<bool> entered { false }, released { false }, finished { false };
    } callback;

    auto input = backend.openInput (pair->getInputInfo().identifier, &callback);
    input->start();
    pair->sendToComputer (note (1));
    ASSERT_TRUE (waitUntil ([&] { return callback.entered.load(); }));

    std::atomic<bool> destroyed { false };
    // reset() blocks until the callback returns, and this thread is the one that must release it,
    // so the destruction needs a thread of its own.
    std::thread destroyer ([&] { input.reset(); destroyed = true; });
    ASSERT_TRUE (waitUntil ([&] { return pair->getOpenInputCount() == 0; })); // destruction under way
    // The open count drops before the destructor has returned, which gives a moment to check that
    // it is still waiting for the callback.
    EXPECT_FALSE (destroyed.load());
    callback.released = true;
    destroyer.join();
    EXPECT_TRUE (callback.finished.load());
}
