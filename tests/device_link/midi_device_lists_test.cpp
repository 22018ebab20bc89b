/*
 * Checks that callOnMessageThreadAwaitable runs a function on the JUCE message thread and returns
 * its result or exception through a future, and that getAvailableMidiDevices gives other threads
 * the port lists without hanging. The test thread acts as the message thread, so posted work runs
 * only while pumpUntil pumps the loop.
 */
#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "device_link/message_thread_call.h"
#include "device_link/midi_device_lists.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::pumpUntil;
using norvane::juce_tools::callOnMessageThreadAwaitable;
using norvane::juce_tools::getAvailableMidiDevices;

TEST (CallOnMessageThreadAwaitable, RunsAtOnceOnTheMessageThreadAndPostsFromOthers)
{
    auto now = callOnMessageThreadAwaitable ([] { return juce::MessageManager::existsAndIsCurrentThread(); });
    // A wait of zero without any pumping: the result is there already, so the function ran inside
    // the call.
    ASSERT_EQ (now.wait_for (std::chrono::seconds (0)), std::future_status::ready);
    EXPECT_TRUE (now.get());

    std::future<bool> posted;
    std::thread other ([&] { posted = callOnMessageThreadAwaitable ([] { return juce::MessageManager::existsAndIsCurrentThread(); }); });
    // Joined before posted is read, so the future is no longer shared between threads.
    other.join();
    ASSERT_TRUE (pumpUntil ([&] { return posted.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
    EXPECT_TRUE (posted.get());

    auto failing = callOnMessageThreadAwaitable ([]() -> int { throw std::runtime_error ("listing failed"); });
    // The exception is kept in the future and comes out of get(), not out of the call itself.
    EXPECT_THROW (failing.get(), std::runtime_error);
}

TEST (AvailableMidiDevices, OtherThreadsGetTheListsFromTheMessageThread)
{
    auto backend = std::make_shared<VirtualMidiPortBackend>();
    const ScopedMidiPortBackend installed (backend);
    auto pair = backend->createPortPair ("Device");

    std::atomic<bool> done { false };
    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    std::thread lister ([&] {
        inputs = getAvailableMidiDevices<juce::MidiInput>();
        outputs = getAvailableMidiDevices<juce::MidiOutput>();
        done = true;
    });
    // Pumping has to come before join(): the lister waits for this thread to run its listing, so
    // joining first would block both.
    EXPECT_TRUE (pumpUntil ([&] { return done.load(); }));
    lister.join();
    EXPECT_EQ (inputs, (juce::Array<juce::MidiDeviceInfo> { pair->getInputInfo() }));
    EXPECT_EQ (outputs, (juce::Array<juce::MidiDeviceInfo> { pair->getOutputInfo() }));
}

TEST (AvailableMidiDevices, AThreadToldToExitStopsWaitingWithAnEmptyList)
{
    auto backend = std::make_shared<VirtualMidiPortBackend>();
    const ScopedMidiPortBackend installed (backend);
    auto pair = backend->createPortPair ("Device");

    struct Lister : juce::Thread
    {
        Lister() : juce::Thread ("lister") {}
        void run() override
        {
            // Set before the listing, so the exit request can arrive just before the wait or
            // during it. Both must give an empty list.
            started = true;
            result = getAvailableMidiDevices<juce::MidiInput>();
            finished = true;
        }
        std::atomic<bool> started { false }, finished { false };
        // Starts with an entry, so an empty result proves that the call returned a list and it was
        // assigned.
        juce::Array<juce::MidiDeviceInfo> result { juce::MidiDeviceInfo ("placeholder", "x") };
    } lister;

    // Nobody runs the message loop, so only the exit request can end the wait.
    lister.startThread();
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return lister.started.load(); }));
    lister.signalThreadShouldExit();
    EXPECT_TRUE (lister.waitForThreadToExit (5000));
    EXPECT_TRUE (lister.finished.load());
    EXPECT_TRUE (lister.result.isEmpty());
    // Messages run in order: once a later one has run, so has the abandoned listing.
    std::future<void> marker;
    // Posted from another thread on purpose: on the message thread the function would run at once
    // and not queue behind the listing.
    std::thread poster ([&] { marker = callOnMessageThreadAwaitable ([] {}); });
    poster.join();
    EXPECT_TRUE (pumpUntil ([&] { return marker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
}

TEST (AvailableMidiDevicesDeathTest, AQuittingApplicationGivesOtherThreadsAnEmptyList)
{
    // Stopping the message loop cannot be undone in this process, so it happens in a child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child joins the lister without pumping, so the listing must return although nobody
    // serves the message loop. Exit code 0 stands for an empty list, and _Exit leaves without
    // running static destructors.
    EXPECT_EXIT (
        {
            auto backend = std::make_shared<VirtualMidiPortBackend>();
            const ScopedMidiPortBackend installed (backend);
            auto pair = backend->createPortPair ("Device");
            juce::MessageManager::getInstance()->stopDispatchLoop();
            juce::Array<juce::MidiDeviceInfo> result { juce::MidiDeviceInfo ("placeholder", "x") };
            std::thread lister ([&] { result = getAvailableMidiDevices<juce::MidiInput>(); });
            lister.join();
            std::_Exit (result.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
