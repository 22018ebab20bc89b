/*
 * Runs the copy, move, swap and clear jobs for data slots against a simulated device and checks
 * how each one ends. A test puts slots into the simulator, empties its request log, builds a task
 * and runs it through the fixture; then it compares the task's status, message and name, and the
 * request lines the simulator logged. Copy and move ask about the destination and the source
 * before they send their request, a swap asks only where a place has no name, and a clear works
 * even where listing is not offered. Slots, faults and observers have to be in place before the
 * run.
 */
#include <gtest/gtest.h>

#include "device_job_fixture.h"
#include "jobs/machine_data_slot_jobs.h"
#include "testing/log_capture.h"

using ferrin::testing::DeviceJobFixture;
using ferrin::testing::Fault;
using ferrin::testing::onDevice;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::withoutCommands;
using Lines = std::vector<std::string>;

namespace
{
constexpr uint8_t dataList = 0x53, dataMove = 0x5A, dataCopy = 0x5B, dataClear = 0x5C, dataSwap = 0x5D;
constexpr uint16_t readable = SimulatedSlot::readable, writable = SimulatedSlot::writable;

// The table test loops over these kinds. A kind added here also needs a column in Situation and a
// branch where the column is picked, because both kindName and that choice take an unknown kind
// for a clear.
const int jobKinds[] = { FerrinTaskType::dataCopy, FerrinTaskType::dataMove, FerrinTaskType::dataSwap, FerrinTaskType::dataClear };

const char* kindName (int kind)
{
    switch (kind)
    {
        case FerrinTaskType::dataCopy: return "copy";
        case FerrinTaskType::dataMove: return "move";
        case FerrinTaskType::dataSwap: return "swap";
        default: return "clear";
    }
}

// Source /projects/3, destination /projects/5 (a clear has the source only).
std::shared_ptr<FerrinTask> slotTask (int kind, int deviceIndex = DeviceJobFixture::deviceIndex)
{
    const Locurl source (deviceIndex, "/projects", "3", false, 0);
    const Locurl destination (deviceIndex, "/projects", "5", false, 0);
    return DeviceJobFixture::makeTask (kind, source, kind == FerrinTaskType::dataClear ? Locurl() : destination);
}

// Tells from the request log whether a changing request was sent, not whether the device carried
// it out: a refused DataCopy counts too. DataList lines do not count, since a listing leaves the
// slots as they are.
bool changedTheStore (const Lines& lines)
{
    for (const auto& line : lines)
        if (line.rfind ("DataCopy", 0) == 0 || line.rfind ("DataMove", 0) == 0 || line.rfind ("DataSwap", 0) == 0 || line.rfind ("DataClear", 0) == 0)
            return true;
    return false;
}

// How a task should end: its final status and the exact text shown for it. A finished job leaves
// the text empty.
struct Expected
{
    int status;
    juce::String message;
};
const Expected done { FerrinTaskStatus::done, "" };
Expected failed (const juce::String& message) { return { FerrinTaskStatus::failed, message }; }
} // namespace

// Runs each situation with all four kinds, on a fresh fixture each time, so that one job's effect
// on the slots cannot reach the next.
TEST (MachineDataSlotJobs, OutcomeByJobAndSituation)
{
    struct Situation
    {
        const char* name;
        SimulatorConfig config;
        // Runs after slot 3 was filled with "Kick", so it can replace the source as well as
        // prepare slot 5 or add faults.
        std::function<void (ferrin::testing::DeviceSimulator&)> setUp;
        int deviceIndex;
        // One expected end per kind, in the order the rows list them. The selection in the loop
        // below picks the column.
        Expected copy, move, swap, clear;
    };
    const auto noData = [] (auto&) {};
    // The texts show who found the problem. "Slot 5 is write protected" names the slot and comes
    // from the check before a copy or move; "Slot is write protected" is the device's answer to a
    // swap that was sent unchecked. A swap still fails where listing is not offered, although a
    // swap of two named places sends no listing.
    const Situation situations[] = {
        { "destination used", {}, [] (auto& sim) { sim.setSlot ("/projects", 5, { "Snare", { 1 }, readable | writable, true }); }, DeviceJobFixture::deviceIndex, failed ("Slot 5 already taken"), failed ("Slot 5 already taken"), done, done },
        { "destination write-protected", {}, [] (auto& sim) { sim.setSlot ("/projects", 5, { "", {}, readable, false }); }, DeviceJobFixture::deviceIndex, failed ("Slot 5 is write protected"), failed ("Slot 5 is write protected"), failed ("Slot is write protected"), done },
        { "source empty", {}, [] (auto& sim) { sim.setSlot ("/projects", 3, { "", {}, readable | writable, false }); }, DeviceJobFixture::deviceIndex, failed ("Slot 3 doesn't have any data to move"), failed ("Slot 3 doesn't have any data to move"), done, done },
        { "source unreadable", {}, [] (auto& sim) { sim.setSlot ("/projects", 3, { "Kick", { 1 }, writable, true }); }, DeviceJobFixture::deviceIndex, failed ("Slot 3 is cannot be read."), failed ("Slot 3 is cannot be read."), done, done },
        // A listing that names no slot tests nothing: the request goes out, onto a used slot here.
        { "empty answer", {}, [] (auto& sim) {
             // Slot 5 is in use, so a copy or move that could read the listing would fail with
             // "Slot 5 already taken". Ending as done shows that the empty answer let it through.
             sim.setSlot ("/projects", 5, { "Snare", { 1 }, readable | writable, true });
             sim.addFault (dataList, Fault::refusal(), 1, ferrin::testing::FaultPlan::everyOccurrence);
         },
          DeviceJobFixture::deviceIndex,
          done,
          done,
          done,
          done },
        { "refusal", {}, [] (auto& sim) {
             // The four changing requests are refused but listings still work, so copy and move
             // pass their checks first and the text "Busy" comes from the request itself.
             for (auto id : { dataCopy, dataMove, dataSwap, dataClear })
                 sim.addFault (id, Fault::refusal ("Busy"));
         },
          DeviceJobFixture::deviceIndex,
          failed ("Busy"),
          failed ("Busy"),
          failed ("Busy"),
          failed ("Busy") },
        { "device gone in prepare", {}, noData, 9, failed ("Couldn't connect to device"), failed ("Couldn't connect to device"), failed ("Couldn't connect to device"), failed ("Couldn't connect to device") },
        { "operation not offered", withoutCommands ({ dataCopy, dataMove, dataSwap, dataClear }), noData, DeviceJobFixture::deviceIndex, failed ("Operation not supported by device."), failed ("Operation not supported by device."), failed ("Operation not supported by device."), failed ("Operation not supported by device.") },
        { "listing not offered", withoutCommands ({ dataList }), noData, DeviceJobFixture::deviceIndex, failed ("Listing operation not supported by device."), failed ("Listing operation not supported by device."), failed ("Listing operation not supported by device."), done },
    };
    for (const auto& s : situations)
        for (const int kind : jobKinds)
        {
            SCOPED_TRACE (std::string (s.name) + ", " + kindName (kind));
            DeviceJobFixture f (s.config);
            f.sim.setSlot ("/projects", 3, { "Kick", { 1, 2, 3 }, readable | writable, true });
            s.setUp (f.sim);
            // From here the log holds only what the job sends, which the check on changing
            // requests at the end of the loop relies on.
            f.sim.clearRequestLog();
            const auto task = slotTask (kind, s.deviceIndex);

            // The result of run tells that the job came to its end, not that it succeeded: it is
            // true for the failing rows as well. Success is read from the status.
            ASSERT_TRUE (f.run (task));

            const auto& expected = kind == FerrinTaskType::dataCopy ? s.copy
                : kind == FerrinTaskType::dataMove                  ? s.move
                : kind == FerrinTaskType::dataSwap                  ? s.swap
                                                                    : s.clear;
            EXPECT_EQ (task->status, expected.status);
            EXPECT_EQ (task->getMessage(), expected.message);
            EXPECT_EQ (task->progress, expected.status == FerrinTaskStatus::done ? 1.0f : 0.0f);
            // A job that fails before its request changes nothing on the device.
            const bool requestSent = expected.status == FerrinTaskStatus::done || s.name == std::string ("refusal")
                || (kind == FerrinTaskType::dataSwap && s.name == std::string ("destination write-protected"));
            // Holds for refused requests too, because the log keeps a line for a request whatever
            // the answer was.
            EXPECT_EQ (changedTheStore (f.lines()), requestSent);
        }
}

// The destination is asked about before the source. Ranges exclude their end, so "5..6" is slot 5
// alone and "3..4" is slot 3 alone.
TEST (MachineDataSlotJobs, ACopyAsksAboutBothSlotsAndNamesTheTask)
{
    DeviceJobFixture f;
    f.sim.setSlot ("/soundbanks/A", 3, { "Kick", { 7 }, readable | writable, true });
    f.sim.clearRequestLog();
    const auto task = DeviceJobFixture::makeTask (FerrinTaskType::dataCopy, onDevice ("/soundbanks/A", "3"), onDevice ("/soundbanks/A", "5"));

    ASSERT_TRUE (f.run (task));

    EXPECT_EQ (f.lines(), (Lines { "DataList /soundbanks/A 5..6", "DataList /soundbanks/A 3..4", "DataCopy /soundbanks/A/3 -> /soundbanks/A/5" }));
    // The name in brackets is the one the source's listing gave, so it is known only after the
    // second DataList.
    EXPECT_EQ (task->getName(), "/soundbanks/A/3 (Kick)");
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    ASSERT_TRUE (f.sim.slot ("/soundbanks/A/5").has_value());
    EXPECT_EQ (f.sim.slot ("/soundbanks/A/5")->name, "Kick");
}

TEST (MachineDataSlotJobs, ASwapNeedsNoFreeSlotAndNamesTheTaskAfterTheListedSlot)
{
    DeviceJobFixture f;
    f.sim.setSlot ("/soundbanks/A", 3, { "Kick", { 7 }, readable | writable, true });
    f.sim.setSlot ("/soundbanks/A", 5, { "Snare", { 8 }, readable | writable, true });
    f.sim.clearRequestLog();
    // A place without a name of its own is looked up; one with a name is not.
    const auto task = DeviceJobFixture::makeTask (FerrinTaskType::dataSwap, onDevice ("/soundbanks/A/3", ""), onDevice ("/soundbanks/A/5", ""));

    ASSERT_TRUE (f.run (task));

    // Just the source is looked up, although slot 5 is in use and has no name either. The slash at
    // the end of both paths comes from the empty name behind the folder.
    EXPECT_EQ (f.lines(), (Lines { "DataList /soundbanks/A 3..4", "DataSwap /soundbanks/A/3/ <-> /soundbanks/A/5/" }));
    EXPECT_EQ (task->getName(), "/soundbanks/A/3/ (Kick)");
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (f.sim.slot ("/soundbanks/A/5")->name, "Kick");

    const auto named = slotTask (FerrinTaskType::dataSwap);
    f.sim.clearRequestLog();
    ASSERT_TRUE (f.run (named));
    EXPECT_EQ (f.lines(), (Lines { "DataSwap /projects/3 <-> /projects/5" }));
    // Without a listing there is no slot name to show, and the brackets stay empty.
    EXPECT_EQ (named->getName(), "/projects/3 ()");
}

TEST (MachineDataSlotJobs, ARefusedSwapOrClearEndsFailedWithTheDevicesText)
{
    // The device API hands these answers through as successes; the jobs read the status byte.
    DeviceJobFixture f;
    // Readable but not writable: the device refuses to swap or clear this slot, while nothing in
    // the jobs stops the request beforehand.
    f.sim.setSlot ("/projects", 3, { "Kick", { 1 }, readable, true });
    ferrin::testing::ScopedLogCapture capture;

    const auto swap = slotTask (FerrinTaskType::dataSwap);
    ASSERT_TRUE (f.run (swap));
    EXPECT_EQ (swap->status, FerrinTaskStatus::failed);
    EXPECT_EQ (swap->getStatusText(), "Failed");
    EXPECT_EQ (swap->getMessage(), "Slot is write protected");
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Could not swap from /projects/3 to /projects/5, error: Slot is write protected"));

    // Uses the same fixture on purpose: the refused swap left slot 3 as it was, so the clear meets
    // the same protected slot.
    const auto clear = slotTask (FerrinTaskType::dataClear);
    ASSERT_TRUE (f.run (clear));
    EXPECT_EQ (clear->status, FerrinTaskStatus::failed);
    EXPECT_EQ (clear->getMessage(), "Slot is write protected");
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Could not clear /projects/3, error: Slot is write protected"));
    EXPECT_TRUE (f.sim.slot ("/projects/3")->inUse);
}

TEST (MachineDataSlotJobs, ACancelDuringPrepareSendsNoRequest)
{
    for (const int kind : { FerrinTaskType::dataCopy, FerrinTaskType::dataMove, FerrinTaskType::dataSwap })
    {
        SCOPED_TRACE (kindName (kind));
        DeviceJobFixture f;
        f.sim.setSlot ("/projects", 3, { "Kick", { 1 }, readable | writable, true });
        f.sim.clearRequestLog();
        // A swap of two named places sends no listing, so the observer below would never set the
        // stop flag. Empty names force the lookup that the cancel needs.
        const auto task = kind == FerrinTaskType::dataSwap
            ? DeviceJobFixture::makeTask (kind, onDevice ("/projects/3", ""), onDevice ("/projects/5", ""))
            : slotTask (kind);
        f.sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>&) {
            if (id == dataList)
                task->stop = true; // the user cancels while the first slot is looked up
        });

        ASSERT_TRUE (f.run (task));

        // The one line is the listing during which the flag was set. A copy or move would
        // otherwise go on to list its source, and a swap to send its request.
        EXPECT_EQ (f.lines().size(), 1u);
        EXPECT_FALSE (changedTheStore (f.lines()));
        EXPECT_EQ (task->getStatusText(), "Cancelled");
        EXPECT_TRUE (f.sim.slot ("/projects/3")->inUse);
    }
}

TEST (MachineDataSlotJobs, ClearingAComputerPathFailsWithoutAskingTheRegistry)
{
    DeviceJobFixture f;
    const auto task = DeviceJobFixture::makeTask (FerrinTaskType::dataClear, Locurl (LocurlLocation::computer, "/tmp", "3", false, 0));
    ASSERT_TRUE (f.run (task));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "This job clears machine entry, path suggests it's a computer file path.");
    // The job refuses the path before any request is sent, so even a connected device sees nothing
    // of it.
    EXPECT_TRUE (f.lines().empty());
}
