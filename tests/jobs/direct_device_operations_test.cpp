/*
 * Runs the manager's direct operations, creating, deleting and renaming without a queued task,
 * against a simulated device on virtual MIDI ports. Results come back through callbacks on another
 * thread, so the tests wait on the atomic counters of an Outcome or on the simulator's state
 * before they check anything else. The cases cover success, refusal by the device, a missing
 * device, a stopped worker and a device without the commands.
 */
#include <gtest/gtest.h>

#include "device_link/virtual_midi_ports.h"
#include "jobs/ferrin_manager.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::waitUntil;

namespace
{
// Counts the callbacks of one direct operation and whether any ran on the message thread.
struct Outcome
{
    std::function<void()> success()
    {
        // The callback keeps a pointer to this Outcome, so the Outcome has to outlive any
        // operation that may still call back.
        return [this] { note (successes); };
    }
    std::function<void()> failure()
    {
        return [this] { note (failures); };
    }
    void note (std::atomic<int>& counter)
    {
        // The thread is noted before the counter goes up: a test that has seen the count can then
        // rely on the flag.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            onMessageThread = true;
        ++counter;
    }
    bool any() const { return successes + failures > 0; }

    std::atomic<int> successes { 0 }, failures { 0 };
    std::atomic<bool> onMessageThread { false };
};

struct DirectDeviceOperationsTest : ::testing::Test
{
    // The configuration is a parameter so that a derived fixture can take commands away before the
    // device is registered.
    explicit DirectDeviceOperationsTest (SimulatorConfig config = {}) : sim (std::move (config))
    {
        EXPECT_TRUE (sim.addSampleFolder ("/samples"));
        EXPECT_TRUE (sim.putSampleFile ("/samples/kick.wav", { 1, 2, 3 }));
        sim.addDataFolder ("/projects");
        sim.setSlot ("/projects", 3, SimulatedSlot { "Old", { 7 }, SimulatedSlot::readable | SimulatedSlot::writable, true });
        registry.addSimulatedMidiDevice (6, sim, *backend);
    }

    // The order of the members matters. The backend is installed before the registry opens ports
    // on it, and destruction runs backwards: the manager goes first, while the registry it was
    // given and the simulator still exist.
    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    FerrinManager manager { registry, false };
};

// Only createDirectory takes a success callback, so the other three are judged by what the
// simulator holds afterwards. The calls follow each other without waiting, and renaming
// /samples/new works only if the folder has been created by then.
TEST_F (DirectDeviceOperationsTest, SucceedOnTheDeviceAndReportOffTheMessageThread)
{
    Outcome created, deleted, renamed, slotRenamed;
    manager.createDirectory (6, "/samples/new", created.success(), created.failure());
    manager.deleteFile (6, Locurl (6, "/samples", "kick.wav", false, 3).toString(), deleted.failure());
    manager.renameFile (6, "/samples/new", "/samples/newer", renamed.failure());
    manager.renameData (Locurl (6, "/projects/3", "Fresh", false, 0), slotRenamed.failure());

    ASSERT_TRUE (waitUntil ([&] { return created.successes == 1; }));
    ASSERT_TRUE (waitUntil ([&] { return sim.slot ("/projects/3").has_value() && sim.slot ("/projects/3")->name == "Fresh"; }));
    EXPECT_TRUE (waitUntil ([&] { return sim.isSampleFolder ("/samples/newer"); }));
    // Needs no wait of its own: the delete was asked for before both renames, and their effects
    // have been seen by now.
    EXPECT_FALSE (sim.sampleFile ("/samples/kick.wav").has_value());
    for (auto* o : { &created, &deleted, &renamed, &slotRenamed })
    {
        EXPECT_EQ (o->failures, 0);
        EXPECT_FALSE (o->onMessageThread);
    }
}

TEST_F (DirectDeviceOperationsTest, EachRefusalCallsOnFailureOnTheReceivingThread)
{
    struct Case
    {
        // The command that the operation sends and the simulator refuses. It must match the call
        // beside it, or the fault is never met and the wait for a failure runs out.
        uint8_t command;
        std::function<void (Outcome&)> call;
    };
    const Case cases[] = {
        { 0x11, [&] (Outcome& o) { manager.createDirectory (6, "/samples/x", o.success(), o.failure()); } },
        { 0x20, [&] (Outcome& o) { manager.deleteFile (6, Locurl (6, "/samples", "kick.wav", false, 0).toString(), o.failure()); } },
        { 0x21, [&] (Outcome& o) { manager.renameFile (6, "/samples/kick.wav", "/samples/k.wav", o.failure()); } },
        { 0x5E, [&] (Outcome& o) { manager.renameData (Locurl (6, "/projects/3", "No", false, 0), o.failure()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.command));
        Outcome outcome;
        sim.addFault (c.command, Fault::refusal());
        c.call (outcome);
        ASSERT_TRUE (waitUntil ([&] { return outcome.failures == 1; }));
        EXPECT_EQ (outcome.successes, 0);
        EXPECT_FALSE (outcome.onMessageThread);
    }
    // The refused delete and renames must have left the file and the slot as the fixture made
    // them.
    EXPECT_TRUE (sim.sampleFile ("/samples/kick.wav").has_value());
    EXPECT_EQ (sim.slot ("/projects/3")->name, "Old");
}

TEST_F (DirectDeviceOperationsTest, MissingDeviceAndStoppedWorkerLetNothingEscape)
{
    Outcome missing;
    EXPECT_NO_THROW (manager.createDirectory (9, "/samples/x", missing.success(), missing.failure()));
    EXPECT_NO_THROW (manager.deleteFile (9, "am://dev9@/samples:kick.wav", missing.failure()));
    EXPECT_NO_THROW (manager.renameData (Locurl (9, "/projects/3", "x", false, 0), missing.failure()));

    // Stops the device's worker but leaves it registered, so the manager still finds a device that
    // no longer carries out calls.
    registry.getDevice (6).lock()->stop();
    Outcome stopped;
    EXPECT_NO_THROW (manager.createDirectory (6, "/samples/x", stopped.success(), stopped.failure()));
    EXPECT_NO_THROW (manager.renameFile (6, "/samples/kick.wav", "/samples/k.wav", stopped.failure()));
    EXPECT_TRUE (ferrin::testing::pumpUntil ([] { return true; }));
    // For an index without a device neither callback may run. For the stopped worker only a
    // success is ruled out; whether failure is reported is left open.
    EXPECT_FALSE (missing.any());
    EXPECT_EQ (stopped.successes, 0);
}

struct UnsupportedDirectOperationsTest : DirectDeviceOperationsTest
{
    // Static because it supplies the argument for the base class, before this object's own part
    // exists.
    static SimulatorConfig withoutFileCommands()
    {
        SimulatorConfig config;
        for (uint8_t id : { 0x11, 0x15, 0x20, 0x24, 0x21, 0x25, 0x5E })
            std::erase (config.supportedCommands, id);
        return config;
    }
    UnsupportedDirectOperationsTest() : DirectDeviceOperationsTest (withoutFileCommands()) {}
};

TEST_F (UnsupportedDirectOperationsTest, AskTheDeviceNothingAndReportNothing)
{
    // Drops whatever the fixture's set-up and registration logged, so that an empty log below
    // speaks for the four calls alone.
    sim.clearRequestLog();
    Outcome outcome;
    manager.createDirectory (6, "/samples/x", outcome.success(), outcome.failure());
    manager.deleteFile (6, Locurl (6, "/samples", "kick.wav", false, 0).toString(), outcome.failure());
    manager.renameFile (6, "/samples/kick.wav", "/samples/k.wav", outcome.failure());
    manager.renameData (Locurl (6, "/projects/3", "No", false, 0), outcome.failure());
    EXPECT_TRUE (sim.requests().empty());
    EXPECT_FALSE (outcome.any());
}
} // namespace
