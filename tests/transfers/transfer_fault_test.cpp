// Transfers against a misbehaving device: each ends with the right result, within bounds, and
// leaves no reader or writer open on the device.

#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "simulated_device.h"
#include "testing/log_capture.h"

using namespace transfer_tests;
using ferrin::testing::FaultPlan;
using ferrin::testing::OsUpgradeRecord;

namespace
{
constexpr int every = FaultPlan::everyOccurrence;
const auto threeChunks = patternBytes (20000); // three chunks of the simulator's 8192

// How a case sets the device up. One that silences a command lets its calls be given up, and
// runs with the short give-up; every other case runs with the product's pacing.
struct Arrangement
{
    std::function<void (DeviceSimulator&)> apply;
    bool silences = false;
};

struct FaultCase
{
    const char* name;
    Arrangement arrange;
    std::function<RpcCallResult (RpcDevice&)> run;
    bool ok;
    std::optional<juce::String> error; // nullopt: any failure text
    const char* logLine = nullptr;
    int logCount = 0;
    std::function<void (DeviceSimulator&)> check = {};
    bool deviceKeepsReader = false; // a refused close leaves the handle to the device
};

void stock (DeviceSimulator& sim)
{
    sim.putSampleFile ("/s.bin", threeChunks);
    sim.putRawFile ("/r.bin", threeChunks);
    sim.setSlot ("/projects", 1, { "P", threeChunks, ferrin::testing::SimulatedSlot::readable | ferrin::testing::SimulatedSlot::writable, true });
}

// A whole download, failed when the bytes differ from what the device holds.
template <class Read>
RpcCallResult expectContent (Read&& read)
{
    std::vector<uint8_t> bytes;
    auto result = read (bytes);
    if (result.ok && bytes != threeChunks)
        return { false, "content differs" };
    return result;
}

RpcCallResult readSample (RpcDevice& device)
{
    return expectContent ([&] (auto& bytes) { return device.readSampleFile ("/s.bin", bytes, {}); });
}

RpcCallResult readRaw (RpcDevice& device)
{
    return expectContent ([&] (auto& bytes) { return device.readRawFile ("/r.bin", bytes, {}); });
}

RpcCallResult readSlot (RpcDevice& device)
{
    return expectContent ([&] (auto& bytes) { return device.readDataFile ("/projects/1", bytes, static_cast<int> (threeChunks.size()), true, {}); });
}

Arrangement fault (uint8_t command, Fault f, int first = 1, int count = 1)
{
    return { [=] (DeviceSimulator& sim) { sim.addFault (command, f, first, count); }, f.kind == Fault::Kind::noAnswer };
}

// A check that the device received `count` closes of the command.
std::function<void (DeviceSimulator&)> closes (uint8_t command, int count)
{
    return [=] (DeviceSimulator& sim) { EXPECT_EQ (sim.requestCount (command), count); };
}

// A progress callback that asks to stop at its n-th call.
ProgressCallback abortAtCall (int n)
{
    auto calls = std::make_shared<int> (0);
    return [calls, n] (const ProgressInfo&, bool& abort) { abort = ++*calls >= n; };
}

std::vector<FaultCase> cases()
{
    const auto noSampleStored = [] (DeviceSimulator& sim) { EXPECT_FALSE (sim.sampleFile ("/new").has_value()); };
    const auto osOutcome = [] (OsUpgradeRecord::Outcome outcome) {
        return [outcome] (DeviceSimulator& sim) { EXPECT_EQ (sim.osUpgrade().outcome, outcome); };
    };
    const auto image = patternBytes (5000);
    return {
        // ---- reads ----
        { "sample chunk with a bad crc three times", fault (0x36, Fault::badCrc(), 2, 3), readSample, true, "",
          "Sample checksum check failed. Expected: ", 3 },
        { "sample chunk with a bad crc without end", fault (0x36, Fault::badCrc(), 1, every), readSample, false, "Too many retries",
          "Too many retries. /s.bin", 1 },
        { "sample chunk refused", fault (0x36, Fault::refusal ("Flash busy"), 2), readSample, false, "Flash busy" },
        { "sample reads fall silent mid-transfer", fault (0x36, Fault::noAnswer(), 2, every), readSample, false, std::nullopt },
        { "raw chunk with a bad crc without end", fault (0x37, Fault::badCrc(), 1, every), readRaw, false, "Too many retries" },
        { "raw chunk refused", fault (0x37, Fault::refusal ("Flash busy"), 3), readRaw, false, "Flash busy" },
        { "sample read aborted", {}, [] (RpcDevice& d) { std::vector<uint8_t> b; return d.readSampleFile ("/s.bin", b, abortAtCall (2)); }, false, "Aborted", "Aborting file ferrin!", 1 },
        { "raw read aborted", {}, [] (RpcDevice& d) { std::vector<uint8_t> b; return d.readRawFile ("/r.bin", b, abortAtCall (1)); }, false, "Aborted", "Aborting file ferrin!", 1 },
        { "slot part with a bad crc twice", fault (0x55, Fault::badCrc(), 2, 2), readSlot, true, "" },
        { "slot part with a bad crc without end", fault (0x55, Fault::badCrc(), 1, every), readSlot, false, "Too many retries" },
        { "slot part refused", fault (0x55, Fault::refusal ("Slot busy"), 2), readSlot, false, "Slot busy" },
        { "slot reads fall silent mid-transfer", fault (0x55, Fault::noAnswer(), 2, every), readSlot, false, std::nullopt },
        { "slot close refused", fault (0x56, Fault::refusal ("Close failed")), readSlot, false, "Close failed", nullptr, 0, {}, true },
        // Every byte arrived and was checked before the close: a close the device never answers takes
        // nothing away from the download (the reader stays to the device).
        { "sample close after the whole file unanswered", fault (0x31, Fault::noAnswer(), 1, every), readSample, true, "", nullptr, 0, {}, true },
        { "raw close after the whole file unanswered", fault (0x34, Fault::noAnswer(), 1, every), readRaw, true, "", nullptr, 0, {}, true },
        { "slot close after the whole slot unanswered", fault (0x56, Fault::noAnswer(), 1, every), readSlot, true, "", nullptr, 0, {}, true },
        { "slot read aborted", {}, [] (RpcDevice& d) { std::vector<uint8_t> b; return d.readDataFile ("/projects/1", b, 20000, true, abortAtCall (1)); }, false, "Aborted", "Aborting file ferrin!", 1 },
        // A device that took a resent open for a new one answers it twice, with two handles: the one
        // the transfer did not take is closed too.
        { "sample open answered twice", fault (0x30, Fault::handledTwice()), readSample, true, "", nullptr, 0, closes (0x31, 2) },
        { "raw open answered twice", fault (0x33, Fault::handledTwice()), readRaw, true, "", nullptr, 0, closes (0x34, 2) },
        { "slot read open answered twice", fault (0x54, Fault::handledTwice()), readSlot, true, "", nullptr, 0, closes (0x56, 2) },
        // The same answer twice is the transfer's own handle: nothing is closed under it.
        { "sample open's answer repeated", fault (0x30, Fault::duplicateAnswer()), readSample, true, "", nullptr, 0,
          closes (0x31, 1) },

        // ---- writes ----
        { "sample chunk refused three times", fault (0x46, Fault::refusal ("Flash busy"), 2, 3),
          [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, {}); }, true, "",
          "Failed to write sample chunk. No response from device? Error Message: Flash busy", 3,
          [] (DeviceSimulator& sim) { EXPECT_EQ (sim.sampleFile ("/new"), threeChunks); } },
        { "sample chunk refused four times", fault (0x46, Fault::refusal ("Flash busy"), 2, 4),
          [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, {}); }, false, "Too many retries. /new", "Too many retries. /new", 1, noSampleStored },
        { "sample chunk with a bad crc without end", fault (0x46, Fault::badCrc(), 1, every),
          [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, {}); }, false, "Too many retries. /new", "Too many retries. /new", 1, noSampleStored },
        { "sample writes fall silent mid-transfer", fault (0x46, Fault::noAnswer(), 2, every),
          [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, {}); }, false, "Too many retries. /new", "Too many retries. /new", 1, noSampleStored },
        { "sample write aborted", {}, [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, abortAtCall (3)); }, false, "Ferrin aborted", "Aborting file ferrin!", 1, noSampleStored },
        { "raw chunk refused", fault (0x47, Fault::refusal ("Flash busy"), 2),
          [] (RpcDevice& d) { return d.writeRawFile ("/new", threeChunks, {}); }, false, "Flash busy", nullptr, 0,
          [] (DeviceSimulator& sim) { EXPECT_FALSE (sim.rawFile ("/new").has_value()); } },
        { "raw write aborted", {}, [] (RpcDevice& d) { return d.writeRawFile ("/new", threeChunks, abortAtCall (1)); }, false, "Ferrin aborted" },
        { "slot part with a bad crc", fault (0x58, Fault::badCrc(), 2),
          [] (RpcDevice& d) { return d.writeDataFile ("/projects/2", threeChunks, {}); }, false, std::nullopt, nullptr, 0,
          [] (DeviceSimulator& sim) { EXPECT_TRUE (sim.slot ("/projects/2")->content.empty()); } },
        { "slot write aborted", {}, [] (RpcDevice& d) { return d.writeDataFile ("/projects/2", threeChunks, abortAtCall (2)); }, false, "Ferrin aborted", nullptr, 0, [] (DeviceSimulator& sim) { EXPECT_TRUE (sim.slot ("/projects/2")->content.empty()); } },

        // ---- OS images ----
        { "os chunk with a bad crc three times", fault (0x51, Fault::badCrc(), 2, 3),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, true, "", "Error message: Invalid checksum", 3,
          [image] (DeviceSimulator& sim) {
              EXPECT_EQ (sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::finished);
              EXPECT_EQ (sim.osUpgrade().image, image);
          } },
        { "os chunk with a bad crc without end", fault (0x51, Fault::badCrc(), 1, every),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, false, "Too many retries", "Error message: Invalid checksum", 16,
          osOutcome (OsUpgradeRecord::Outcome::aborted) },
        { "os chunk failing with status 3", fault (0x51, Fault::refusal ("Flash write failed"), 2),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, false, "Flash write failed", "Error message: Flash write failed", 1,
          [] (DeviceSimulator& sim) { EXPECT_EQ (sim.requestCount (0x52), 0); } },
        { "os writes fall silent", fault (0x51, Fault::noAnswer(), 2, every),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, false, std::nullopt, nullptr, 0,
          osOutcome (OsUpgradeRecord::Outcome::aborted) },
        { "os end unanswered", fault (0x52, Fault::noAnswer(), 1, every),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, false, std::nullopt },
        { "os end refused", fault (0x52, Fault::refusal ("Image rejected")),
          [image] (RpcDevice& d) { return d.upgradeOs (image, {}, false); }, false, "Image rejected" },
        { "os upgrade aborted", {}, [image] (RpcDevice& d) { return d.upgradeOs (image, abortAtCall (2), true); }, false, "OS Upgrade aborted", "Aborting file ferrin!", 1, osOutcome (OsUpgradeRecord::Outcome::aborted) },
    };
}
// The case's result, its log lines and the device's handles, as the case expects them.
::testing::AssertionResult endsAsExpected (const FaultCase& c)
{
    SCOPED_TRACE (c.name); // for the checks a case makes of the device
    SimulatedDevice d ({}, c.arrange.silences ? ferrin::testing::unansweredCallGivesUp : ferrin::testing::answeredCalls);
    stock (d.sim);
    if (c.arrange.apply)
        c.arrange.apply (d.sim);
    ferrin::testing::ScopedLogCapture log;

    const auto result = c.run (*d.device);

    std::ostringstream wrong;
    if (result.ok != c.ok)
        wrong << " ok " << result.ok << " (" << result.error << ");";
    if (c.error.has_value() ? result.error != *c.error : result.error.isEmpty())
        wrong << " error \"" << result.error << "\";";
    if (c.logLine != nullptr)
    {
        // Lines beginning with the text: some carry values that vary from run to run.
        int seen = 0;
        for (const auto& line : log.sink().lines())
            seen += line.text.rfind (c.logLine, 0) == 0 ? 1 : 0;
        if (seen != c.logCount)
            wrong << " " << seen << " lines \"" << c.logLine << "\";";
    }
    if (c.check)
        c.check (d.sim);
    d.sim.clearFaults();
    if (d.sim.openHandles().empty() == c.deviceKeepsReader)
        wrong << " " << d.sim.openHandles().size() << " handles open;";
    if (wrong.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.name << ":" << wrong.str();
}
} // namespace

// Split in two so that the cases whose calls are given up, each waiting out its give-up, run
// beside the others.
TEST (TransferFaults, EachEndsWithTheRightResultAndNoHandleOpen)
{
    for (const auto& c : cases())
        if (! c.arrange.silences)
            EXPECT_TRUE (endsAsExpected (c));
}

TEST (TransferFaults, ASilentDeviceIsGivenUpOnWithNoHandleOpen)
{
    for (const auto& c : cases())
        if (c.arrange.silences)
            EXPECT_TRUE (endsAsExpected (c));
}

// The close after a whole transfer answered just before and just after the product's five seconds
// (the clean-up's bound, and the worker's wait before a resend): the transfer is kept either way.
// The cases run side by side, each on a device of its own, so that the suite waits the five seconds
// once.
TEST (TransferFaults, ACloseAnsweredLateAfterAWholeTransferKeepsIt)
{
    struct LateClose
    {
        const char* name;
        uint8_t close;
        std::function<RpcCallResult (RpcDevice&)> run;
        std::function<void (DeviceSimulator&)> check = {};
    };
    const std::vector<LateClose> closes {
        { "sample reader", 0x31, readSample },
        { "raw reader", 0x34, readRaw },
        { "slot reader", 0x56, readSlot },
        { "sample writer", 0x41, [] (RpcDevice& d) { return d.writeSampleFile ("/new", threeChunks, {}); },
          [] (DeviceSimulator& sim) { EXPECT_EQ (sim.sampleFile ("/new"), threeChunks); } },
        { "raw writer", 0x44, [] (RpcDevice& d) { return d.writeRawFile ("/new", threeChunks, {}); },
          [] (DeviceSimulator& sim) { EXPECT_EQ (sim.rawFile ("/new"), threeChunks); } },
        { "slot writer", 0x59, [] (RpcDevice& d) { return d.writeDataFile ("/projects/2", threeChunks, {}); },
          [] (DeviceSimulator& sim) { EXPECT_EQ (sim.slot ("/projects/2")->content, threeChunks); } },
    };
    std::vector<std::future<void>> running;
    for (const auto& c : closes)
        for (const int answeredAfterMs : { 4900, 5150 })
            running.push_back (std::async (std::launch::async, [&c, answeredAfterMs] {
                SCOPED_TRACE (std::string (c.name) + " closed after " + std::to_string (answeredAfterMs) + " ms");
                SimulatedDevice d;
                stock (d.sim);
                d.sim.addFault (c.close, Fault::lateAnswer (answeredAfterMs));
                const auto result = c.run (*d.device);
                EXPECT_TRUE (result.ok) << result.error;
                EXPECT_EQ (d.sim.requestCount (c.close), 1);
                if (c.check)
                    c.check (d.sim);
                EXPECT_TRUE (d.sim.openHandles().empty());
            }));
    for (auto& r : running)
        r.get();
}
