// OS upgrades against scripted answers the simulated device never gives.

#include <gtest/gtest.h>

#include "../device_api/scripted_device.h"
#include "testing/log_capture.h"

using namespace device_api_tests;
using ferrin::testing::ScriptedWorker;

namespace
{
// Runs an OS upgrade against a worker whose answers the test dictates, for replies the simulator
// would not give. The constructor installs the script, a test then calls upgradeOs on
// scripted.device, and writes() and ends() decode what was sent from the worker's request log.
// Both are therefore meant to be read after the upgrade has returned.
struct ScriptedUpgrade
{
    // The device takes each chunk and reports `received` as `reportReceived` makes it.
    explicit ScriptedUpgrade (std::function<uint32_t (const MidiRpcOsUpgradeWriteRequest&)> reportReceived)
    {
        // The callback is captured by value because the script runs during the upgrade, long after
        // the constructor's parameter is gone.
        scripted.worker->setScript ([reportReceived] (const MidiRpcMessage& request) -> Reaction {
            switch (request.id)
            {
                case 0x50: return { Action::answer, ScriptedWorker::asReceived (MidiRpcOsUpgradeStartResponse ({ 0, "" }, request.getSeqNr())) };
                case 0x52: return { Action::answer, ScriptedWorker::asReceived (MidiRpcOsUpgradeEndResponse ({ 0, "" }, request.getSeqNr())) };
                case 0x51:
                {
                    const MidiRpcOsUpgradeWriteRequest write (MidiRpcMessage (request.data));
                    return { Action::answer,
                             ScriptedWorker::asReceived (MidiRpcOsUpgradeWriteResponse ({ reportReceived (write), 0, "" }, request.getSeqNr())) };
                }
                // Other requests get a bare reply, their own id with the top bit set, so the
                // script need not know them.
                default: return { Action::answer, ScriptedWorker::asReceived (MidiRpcMessage (request.id | 0x80)) };
            }
        });
    }

    // Offset and length of each 0x51 request in the order sent, repeats included, so its size also
    // counts the retries.
    std::vector<std::pair<int, uint32_t>> writes() const
    {
        std::vector<std::pair<int, uint32_t>> result;
        for (const auto& request : scripted.worker->requests())
            if (request->id == 0x51)
            {
                const MidiRpcOsUpgradeWriteRequest write (MidiRpcMessage (request->data));
                result.emplace_back (write.offset, write.length);
            }
        return result;
    }

    // The finish flag of each 0x52 request: 1 when the image was completed, 0 when the upgrade was
    // abandoned.
    std::vector<signed char> ends() const
    {
        std::vector<signed char> result;
        for (const auto& request : scripted.worker->requests())
            if (request->id == 0x52)
                result.push_back (MidiRpcOsUpgradeEndRequest (MidiRpcMessage (request->data)).finish);
        return result;
    }

    ScriptedDevice scripted;
};
} // namespace

TEST (OsUpgradeAnswers, ChunksFollowTheReportedOffsetAndProgressGrowsWithIt)
{
    ScriptedUpgrade upgrade ([] (const MidiRpcOsUpgradeWriteRequest& w) { return static_cast<uint32_t> (w.offset) + w.length; });
    std::vector<uint64_t> done;
    const auto result = upgrade.scripted.device->upgradeOs (
        std::vector<uint8_t> (5000, 0x5A),
        [&] (const ProgressInfo& p, bool&) { done.push_back (p.bytesDone); }, false);
    ASSERT_TRUE (result.ok) << result.error;
    // 5000 bytes in chunks of 2048 leave 5000 - 4096 = 904 for the last one.
    const std::vector<std::pair<int, uint32_t>> expected { { 0, 2048 }, { 2048, 2048 }, { 4096, 904 } };
    EXPECT_EQ (upgrade.writes(), expected);
    // Progress is reported after an answer, with the device's count, so there is no call for 0
    // bytes.
    EXPECT_EQ (done, (std::vector<uint64_t> { 2048, 4096, 5000 }));
    EXPECT_EQ (upgrade.ends(), std::vector<signed char> { 1 });
}

TEST (OsUpgradeAnswers, AReceivedCountBeyondTheImageFailsAndAbandonsTheUpgrade)
{
    ferrin::testing::ScopedLogCapture log;
    // The first answer claims 0 + 2048 + 4096 = 6144 bytes of a 5000 byte image, so the upgrade
    // must stop after one write.
    ScriptedUpgrade upgrade ([] (const MidiRpcOsUpgradeWriteRequest& w) { return static_cast<uint32_t> (w.offset) + w.length + 4096; });
    const auto result = upgrade.scripted.device->upgradeOs (std::vector<uint8_t> (5000, 0x5A), {}, false);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Device reported more bytes received than the image holds");
    EXPECT_EQ (upgrade.writes().size(), 1u);
    EXPECT_EQ (upgrade.ends(), std::vector<signed char> { 0 });
}

TEST (OsUpgradeAnswers, ADeviceThatNeverMovesOnIsGivenUpOn)
{
    // Reporting the chunk's own offset says that nothing was taken, so the same chunk is due again
    // until the retries run out.
    ScriptedUpgrade upgrade ([] (const MidiRpcOsUpgradeWriteRequest& w) { return static_cast<uint32_t> (w.offset); });
    const auto result = upgrade.scripted.device->upgradeOs (std::vector<uint8_t> (5000, 0x5A), {}, true);
    EXPECT_EQ (result.error, "Too many retries");
    EXPECT_EQ (upgrade.writes().size(), 16u);
    EXPECT_EQ (upgrade.ends(), std::vector<signed char> { 0 });
}

// Back and forth between two counts changes the offset on every answer, and still gets nowhere.
TEST (OsUpgradeAnswers, ADeviceWhoseCountGoesBackAndForthIsGivenUpOn)
{
    // The offsets sent run 0, 2048, 0, 2048 and so on. Retries must be counted against the
    // furthest count reached: a counter reset by each change of offset would never end this.
    ScriptedUpgrade upgrade ([] (const MidiRpcOsUpgradeWriteRequest& w) { return w.offset == 0 ? 2048u : 0u; });
    const auto result = upgrade.scripted.device->upgradeOs (std::vector<uint8_t> (5000, 0x5A), {}, true);
    EXPECT_EQ (result.error, "Too many retries");
    EXPECT_EQ (upgrade.writes().size(), 17u); // the first answer is progress, the next 16 are not
    EXPECT_EQ (upgrade.ends(), std::vector<signed char> { 0 });
}
