/*
 * Runs the SysEx upload job on small files written to a scratch folder and checks which messages
 * reach a device, how the task ends and what it reports. A task names the source file and a device
 * index; the job looks that index up in a registry, cuts the file into F0..F7 spans and sends them
 * in order. Most tests register a scripted device whose raw MIDI handler records each message and
 * can refuse one or stop the task. The last tests use the simulator instead: connected directly,
 * over virtual MIDI ports, and inside a whole job stack that loses its device.
 */
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../device_api/scripted_device.h"
#include "jobs/computer_to_machine_sysex_job.h"
#include "jobs/job_factory.h"
#include "scratch_folder.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/job_stack.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/task_listener_log.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::JobRunner;
using ferrin::testing::pumpUntil;
using ferrin::testing::TaskCall;
using ferrin::testing::TaskListenerLog;
using ferrin::testing::waitUntil;

namespace
{
using Bytes = std::vector<uint8_t>;
// Every recording device is registered under this index, and tasks aim at it unless a test passes
// another one.
constexpr int deviceIndex = 5;
// Only a part of the log line: it is searched for inside the text, so whatever else the line says
// does not matter.
const std::string skippedLine = "lie outside any SysEx message and were not sent";

juce::File writeFile (const juce::File& file, const Bytes& bytes)
{
    // replaceWithData deletes the file when given no bytes.
    file.deleteFile();
    // The empty file has to exist, or its case would test a missing source instead of one without
    // bytes.
    if (bytes.empty())
        file.create();
    else
        file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// `count` messages F0 <n> F7, n counting 0..0x7F.
Bytes shortMessages (size_t count)
{
    Bytes bytes;
    bytes.reserve (count * 3);
    // The mask keeps the middle byte a legal SysEx data byte, below 0x80: message 127 carries 0x7F
    // and message 128 carries 0 again.
    for (size_t i = 0; i < count; ++i)
        bytes.insert (bytes.end(), { 0xF0, static_cast<uint8_t> (i & 0x7F), 0xF7 });
    return bytes;
}

std::shared_ptr<FerrinTask> sysexTask (const juce::File& file, int device = deviceIndex)
{
    return std::make_shared<FerrinTask> (FerrinTaskType::sysex, Locurl::fromFile (file), Locurl (device, "/", ".", false, 0), 0, false,
                                         false);
}

// Copies the bytes out, so a handler can keep them after the message it was handed has gone.
Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// A device object whose raw MIDI goes to a handler of the test's own; what was sent is kept.
struct RawRecordingDevice
{
    // The handler holds a pointer to this object and uses its lock and list, so a job sending to
    // the device must have ended before the object goes.
    RawRecordingDevice()
    {
        registry.add (deviceIndex, scripted.device);
        scripted.worker->setRawHandler ([this] (const juce::MidiMessage& message) {
            const std::lock_guard<std::mutex> guard (lock);
            sent.push_back (bytesOf (message));
            // The message is recorded before the answer is chosen, so a refused one is in the list
            // too. With refuseFrom at 2, the first send sees size 1 and succeeds, the second sees
            // size 2 and fails, as would any later one.
            return ! refuseFrom.has_value() || sent.size() < *refuseFrom;
        });
    }

    // Returns a copy made under the lock, so a send on another thread cannot change the list while
    // a test compares it.
    std::vector<Bytes> messages()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return sent;
    }

    device_api_tests::ScriptedDevice scripted;
    DeviceRegistryStandIn registry;
    std::mutex lock;
    std::vector<Bytes> sent;
    std::optional<size_t> refuseFrom; // the first message whose send fails, counting from 1
};

struct SysexJobTest : ::testing::Test
{
    // Runs the factory's job for the file and returns the task once it has ended.
    std::shared_ptr<FerrinTask> run (const juce::File& file, DeviceCollectionIfc& registry)
    {
        auto task = sysexTask (file);
        auto job = createJob (task->type, task, registry);
        EXPECT_NE (dynamic_cast<ComputerToMachineSysexFerrinJob*> (job.get()), nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing job is caught
        // by hand; the caller then gets a task that was never run.
        if (job == nullptr)
            return task;
        EXPECT_TRUE (runner.run (*job));
        return task;
    }

    ScratchFolder scratch;
    ferrin::testing::ScopedLogCapture log;
    JobRunner runner;
};
} // namespace

TEST_F (SysexJobTest, SendsEveryMessageOfTheFileAndNothingOutsideThem)
{
    struct Case
    {
        std::string name;
        Bytes file;
        std::vector<Bytes> sent;
        int status;
        juce::String message;
        int skippedLines;
    };
    // Skipped bytes do not fail a task as long as one message went out; sending none does, even
    // for an empty file, which has nothing to log. The three bytes of junk give a single log line,
    // and the F7 among them neither ends nor starts a message.
    const Case cases[] = {
        { "two messages", { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 }, { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } }, FerrinTaskStatus::done, {}, 0 },
        { "an unfinished last message", { 0xF0, 0x01, 0xF7, 0xF0, 0x02 }, { { 0xF0, 0x01, 0xF7 } }, FerrinTaskStatus::done, {}, 1 },
        { "junk before the first F0", { 0x43, 0x10, 0xF7, 0xF0, 0x01, 0xF7 }, { { 0xF0, 0x01, 0xF7 } }, FerrinTaskStatus::done, {}, 1 },
        { "no F7 at all", { 0xF0, 0x01, 0x02, 0x03 }, {}, FerrinTaskStatus::failed, "Failed to send sysex", 1 },
        { "an empty file", {}, {}, FerrinTaskStatus::failed, "Failed to send sysex", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawRecordingDevice device;
        // The capture lives as long as the fixture, so lines of the case before would be counted
        // again without this.
        log.sink().clear();
        const auto task = run (writeFile (scratch / "file.syx", c.file), device.registry);
        EXPECT_EQ (device.messages(), c.sent);
        EXPECT_EQ (task->status.load(), c.status);
        EXPECT_EQ (task->getMessage(), c.message);
        // The whole file was read; a failed row still shows no full bar.
        EXPECT_EQ (task->progress.load(), c.status == FerrinTaskStatus::done ? 1.0f : 0.0f);
        int lines = 0;
        for (const auto& line : log.sink().lines())
            lines += line.text.find (skippedLine) != std::string::npos ? 1 : 0;
        EXPECT_EQ (lines, c.skippedLines);
    }
}

TEST_F (SysexJobTest, AStopMidwaySendsNoFurtherMessage)
{
    RawRecordingDevice device;
    auto task = sysexTask (writeFile (scratch / "long.syx", shortMessages (10)));
    // Replaces the recording handler, so refuseFrom plays no part here. The stop is set while the
    // third message is being sent, and that send still succeeds: the job has to notice the stop
    // itself before the fourth.
    device.scripted.worker->setRawHandler ([&] (const juce::MidiMessage& message) {
        const std::lock_guard<std::mutex> guard (device.lock);
        device.sent.push_back (bytesOf (message));
        if (device.sent.size() == 3)
            task->stop = true;
        return true;
    });

    auto job = createJob (task->type, task, device.registry);
    ASSERT_NE (job, nullptr);
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (device.messages().size(), 3u);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Failed to send sysex");
}

TEST_F (SysexJobTest, AMessageTheDeviceCannotTakeEndsTheJob)
{
    RawRecordingDevice device;
    device.refuseFrom = 2;
    const auto task = run (writeFile (scratch / "file.syx", shortMessages (5)), device.registry);
    EXPECT_EQ (device.messages().size(), 2u); // the second was tried and refused
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Couldn't get midi");
}

TEST_F (SysexJobTest, ProgressFollowsEveryMessageButIsPostedAboutOneHundredTimes)
{
    RawRecordingDevice device;
    auto task = sysexTask (writeFile (scratch / "many.syx", shortMessages (20000)));
    // Attached before the job exists, so that no progress call is missed.
    TaskListenerLog calls (task);
    auto job = createJob (task->type, task, device.registry);
    ASSERT_NE (job, nullptr);
    ASSERT_TRUE (runner.run (*job));

    ASSERT_EQ (device.messages().size(), 20000u);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::done);
    // 20000 messages make 200 to each percent, so one post per percent gives about 100; the bounds
    // leave room for rounding and for extra posts at the ends.
    const auto posts = calls.count (TaskCall::progressChanged);
    EXPECT_GE (posts, 90);
    EXPECT_LE (posts, 105);
    float last = 0.0f;
    for (const auto& entry : calls.entries())
        if (entry.call == TaskCall::progressChanged)
        {
            // Equal values may follow each other, but progress must never step back, and the last
            // post must be the full bar.
            EXPECT_GE (entry.progress, last);
            last = entry.progress;
        }
    EXPECT_EQ (last, 1.0f);
}

TEST_F (SysexJobTest, PlacesThatCannotBeReachedFailBeforeAnythingIsSent)
{
    RawRecordingDevice device;
    const auto file = writeFile (scratch / "file.syx", shortMessages (2));

    // The source has a folder but an empty file name.
    const auto unnamed = std::make_shared<FerrinTask> (FerrinTaskType::sysex, Locurl (1, file.getParentDirectory().getFullPathName(), "", false, 0),
                                                       Locurl (deviceIndex, "/", ".", false, 0), 0, false, false);
    // Nothing is registered under 9, so the file is found but the device is not.
    const auto elsewhere = sysexTask (file, 9);
    const std::pair<std::shared_ptr<FerrinTask>, juce::String> cases[] = { { unnamed, "No location data" },
                                                                           { elsewhere, "Couldn't connect to device" } };
    for (const auto& [task, message] : cases)
    {
        SCOPED_TRACE (message);
        // Made without the factory, because run() builds its own task from a file and these two
        // are made by hand.
        ComputerToMachineSysexFerrinJob job (task, device.registry);
        ASSERT_TRUE (runner.run (job));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), message);
    }
    EXPECT_TRUE (device.messages().empty());
}

TEST_F (SysexJobTest, ADeviceWithoutATransportCannotTakeRawMidi)
{
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    // The device is found in the registry, so the failure comes from the first raw send and not
    // from connecting.
    registry.addSimulatedDevice (deviceIndex, sim);
    const auto task = run (writeFile (scratch / "file.syx", shortMessages (2)), registry);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Couldn't get midi");
}

TEST_F (SysexJobTest, TheSimulatorReceivesTheFileSpansOverVirtualMidiPorts)
{
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    // Declared before the simulator and the registry, so it is destroyed after both.
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    ASSERT_NE (registry.addSimulatedMidiDevice (deviceIndex, sim, *backend), nullptr);

    // Junk first, a long message (longer than a MIDI packet), a short one, and an unfinished tail.
    Bytes file { 0x01, 0x02, 0xF0, 0x43 };
    std::vector<Bytes> expected;
    Bytes longMessage { 0xF0 };
    // The remainder stays at 0x6F or below, so no byte inside the message can pass for an F0 or F7
    // and split it; with its two ends it is 3002 bytes long.
    for (int i = 0; i < 3000; ++i)
        longMessage.push_back (static_cast<uint8_t> (i % 0x70));
    longMessage.push_back (0xF7);
    file.insert (file.end(), longMessage.begin(), longMessage.end());
    file.insert (file.end(), { 0xF0, 0x7E, 0x00, 0xF7, 0xF0, 0x05 });
    expected = { longMessage, { 0xF0, 0x7E, 0x00, 0xF7 } };

    const auto task = run (writeFile (scratch / "file.syx", file), registry);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::done);
    // The job can end before the last message has come through the ports, so arrival is waited for
    // before comparing.
    ASSERT_TRUE (waitUntil ([&] { return sim.rawMidiCount() >= expected.size(); }));
    EXPECT_EQ (sim.rawMidiMessages(), expected);
}

TEST_F (SysexJobTest, TheDeviceUnpluggedMidwayFailsOnceItsTransportHasNoticed)
{
    // The registry removes the device, as it does once the ports have gone, and shuts the device's
    // transport down at once; the file is long enough that the job is still sending by then.
    ferrin::testing::JobStack stack;
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);
    // 2u << 20 is 2097152 messages of three bytes, about 6 MB.
    const auto file = writeFile (scratch / "huge.syx", shortMessages (2u << 20));

    stack.manager().addJob (FerrinTaskType::sysex, Locurl::fromFile (file), Locurl (device, "/", ".", false, 0), false);
    // Unplugging before the first arrival could fail the job at connecting, with a different
    // message.
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.rawMidiCount() > 0; }));
    stack.unplug();
    stack.sim.setPresent (false);

    const auto& tasks = stack.manager().getTasks();
    ASSERT_EQ (tasks.size(), 1u);
    ASSERT_TRUE (pumpUntil ([&] { return tasks[0]->status.load() == FerrinTaskStatus::failed; }));
    EXPECT_EQ (tasks[0]->getMessage(), "Couldn't get midi");
    // Fewer messages than the file holds shows that the job really was cut off midway.
    EXPECT_LT (stack.sim.rawMidiCount(), size_t (2u << 20));
}
