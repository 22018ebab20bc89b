// OS upgrades through the facade and the job manager against the simulated device on virtual MIDI
// ports: the preference, the device's answers, a cancel and an unplug, each ending with a clear
// status and without a thread being killed.

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os_image_bytes.h"
#include "scratch_folder.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::JobStack;
using ferrin::testing::OsUpgradeRecord;
using ferrin::testing::pumpUntil;

namespace
{
using Bytes = std::vector<uint8_t>;
// The three requests of an upgrade in the order they are sent: one start, a write for each chunk,
// and an end unless the user confirms on the device.
constexpr uint8_t startCommand = 0x50;
constexpr uint8_t writeCommand = 0x51;
constexpr uint8_t endCommand = 0x52;

// Adding `i >> 8` shifts every block of 256 bytes, which `i * 13` alone would repeat: byte 0 is 0
// and byte 256 is 1. A chunk that was lost or written in the wrong place therefore shows up in the
// comparison.
Bytes imageBytes (size_t size)
{
    Bytes bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t> ((i * 13 + (i >> 8)) & 0xFF);
    return bytes;
}

struct OsUpgradeStackTest : ::testing::Test
{
    // Queues the upgrade of `image` through the facade and returns its task once it is listed.
    std::shared_ptr<FerrinTask> queueUpgrade (JobStack& stack, int device, const Bytes& bytes)
    {
        const auto file = scratch / "os.syx";
        file.replaceWithData (bytes.data(), bytes.size());
        stack.api->upgradeOs (Locurl::fromFile (file), device);
        // The task is not listed by the time the call returns for certain, so the message loop is
        // pumped until it is. Exactly one task is expected, which means one upgrade per stack.
        EXPECT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 1; }));
        // The check above does not stop the test, so an empty list has to give a null pointer; the
        // callers assert on it.
        return stack.manager().getTasks().empty() ? nullptr : stack.manager().getTasks()[0];
    }

    // Connects the simulator and queues the upgrade; the third chunk's answer comes late, so that
    // the test's next step finds the upgrade under way.
    std::shared_ptr<FerrinTask> upgradeUnderWay (JobStack& stack)
    {
        const int device = stack.connectSimulator();
        EXPECT_NE (device, 0);
        // Has to be in place before the upgrade is queued, or the third write could be answered
        // before the fault exists.
        stack.sim.addFault (writeCommand, Fault::lateAnswer (300), 3);
        auto task = queueUpgrade (stack, device, image);
        // Once the third write has been seen, its answer is held back for 300 ms, and that is the
        // time the caller has to cancel or unplug.
        EXPECT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (writeCommand) >= 3; }));
        return task;
    }

    // Pumps the message loop while waiting, and returns false if the task reaches neither end in
    // time, so the callers assert on the result.
    static bool ended (const std::shared_ptr<FerrinTask>& task)
    {
        return pumpUntil ([&] {
            const auto status = task->status.load();
            return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
        });
    }

    ScratchFolder scratch;
    // Must need more than three write chunks, or the cancel and unplug tests would find the whole
    // image already sent.
    const Bytes image = asOsImage (imageBytes (20000));
};
} // namespace

TEST_F (OsUpgradeStackTest, ThePreferenceDecidesWhoCommitsTheImage)
{
    for (const bool needsConfirm : { false, true })
    {
        SCOPED_TRACE (needsConfirm ? "confirmed on the device" : "committed by an end request");
        // A new stack for each value, because the device restarts at the end of the upgrade and
        // the request counts must start at 0.
        JobStack stack ({}, {}, needsConfirm);
        const int device = stack.connectSimulator();
        ASSERT_NE (device, 0);

        const auto task = queueUpgrade (stack, device, image);
        ASSERT_NE (task, nullptr);
        EXPECT_EQ (task->osUpgradeNeedsConfirm, needsConfirm);
        ASSERT_TRUE (ended (task));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done);

        const auto received = stack.sim.osUpgrade();
        // The choice travels to the device with the upgrade and is not only kept in the task.
        EXPECT_EQ (received.option, needsConfirm);
        EXPECT_EQ (received.outcome, OsUpgradeRecord::Outcome::finished);
        EXPECT_TRUE (received.image == image);
        // With confirmation on the device no end request may be sent, since that request is what
        // commits the image.
        EXPECT_EQ (stack.sim.requestCount (endCommand), needsConfirm ? 0 : 1);
        // The device restarts into its new system: every DEVICE node goes.
        EXPECT_TRUE (pumpUntil ([&] { return stack.devices.getNumChildren() == 0; }));
    }
}

TEST_F (OsUpgradeStackTest, ARefusedStartFails)
{
    JobStack stack;
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);
    stack.sim.addFault (startCommand, Fault::refusal());

    const auto task = queueUpgrade (stack, device, image);
    ASSERT_NE (task, nullptr);
    ASSERT_TRUE (ended (task));
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "File open failed on device");
    // After a refused start no image data may follow.
    EXPECT_EQ (stack.sim.requestCount (writeCommand), 0);
    EXPECT_EQ (stack.devices.getNumChildren(), 1);
}

TEST_F (OsUpgradeStackTest, ACancelMidUpgradeAbortsItOnTheDevice)
{
    JobStack stack;
    const auto task = upgradeUnderWay (stack);
    ASSERT_NE (task, nullptr);
    // Index 0 is the upgrade, the only task in the list.
    stack.api->removeTask (0);

    ASSERT_TRUE (ended (task));
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "OS Upgrade aborted");
    // The task can turn to failed before the simulator has recorded the abort, so this waits
    // instead of comparing at once.
    EXPECT_TRUE (pumpUntil ([&] { return stack.sim.osUpgrade().outcome == OsUpgradeRecord::Outcome::aborted; }));
    EXPECT_LT (stack.sim.osUpgrade().image.size(), image.size());
    EXPECT_EQ (stack.devices.getNumChildren(), 1);
}

TEST_F (OsUpgradeStackTest, TheDeviceUnpluggedMidUpgradeEndsTheJob)
{
    JobStack stack;
    const auto task = upgradeUnderWay (stack);
    ASSERT_NE (task, nullptr);
    const auto unplugged = std::chrono::steady_clock::now();
    stack.sim.setPresent (false);

    ASSERT_TRUE (ended (task));
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - unplugged).count();
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    // Only the presence of a reason is checked; its wording is printed below with the time it
    // took.
    EXPECT_NE (task->getMessage(), "");
    std::cout << "[ figure   ] unplugged mid-upgrade: \"" << task->getMessage() << "\" after " << seconds << " s" << std::endl;
    // Well within the product's give-up of a silent device.
    EXPECT_LT (seconds, 10.0);
    EXPECT_NE (stack.sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::finished);
}

TEST_F (OsUpgradeStackTest, ADeviceWithoutTheUpgradeRequestsIsToldApart)
{
    JobStack stack;
    // Done before the simulator is connected, so this stack never meets the device with the
    // upgrade requests.
    stack.sim.updateConfig ([] (ferrin::testing::SimulatorConfig& config) {
        std::erase_if (config.supportedCommands, [] (uint8_t id) { return id >= startCommand && id <= endCommand; });
    });
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);

    const auto task = queueUpgrade (stack, device, image);
    ASSERT_NE (task, nullptr);
    ASSERT_TRUE (ended (task));
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "No automatic OS Upgrade support on device");
    // The missing support is noticed without trying: the device is not sent a start request that
    // it would have to turn down.
    EXPECT_EQ (stack.sim.requestCount (startCommand), 0);
}
