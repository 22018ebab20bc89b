// A cancel or a shutdown that reaches a transfer while the device is still opening its reader or
// writer: the handle the device hands out is waited for and closed again, so that none stays open
// on the device (an open handle keeps others from deleting, renaming or writing that file).

#include <atomic>

#include <gtest/gtest.h>

#include "simulated_device.h"
#include "testing/job_runner.h"

using namespace transfer_tests;
using ferrin::testing::SimulatedSlot;

namespace
{
enum class Direction
{
    read,
    write
};

struct OpenCase
{
    const char* what;
    Store store;
    Direction direction;
    uint8_t openCommand;
};

// Runs one transfer on a pool thread, as a job does.
class TransferJob : public juce::ThreadPoolJob
{
public:
    TransferJob (RpcDevice& d, const OpenCase& c) : juce::ThreadPoolJob ("transfer"), device (d), which (c) {}

    JobStatus runJob() override
    {
        const auto bytes = patternBytes (20000);
        std::vector<uint8_t> read;
        switch (which.store)
        {
            case Store::sampleFiles:
                result = which.direction == Direction::read ? device.readSampleFile ("/old.bin", read, {}) : device.writeSampleFile ("/up.bin", bytes, {});
                break;
            case Store::rawFiles:
                result = which.direction == Direction::read ? device.readRawFile ("/old.bin", read, {}) : device.writeRawFile ("/up.bin", bytes, {});
                break;
            case Store::dataSlots:
                result = which.direction == Direction::read ? device.readDataFile ("/projects/2", read, 20000, true, {})
                                                            : device.writeDataFile ("/projects/1", bytes, {});
                break;
        }
        return jobHasFinished;
    }

    RpcDevice& device;
    const OpenCase which;
    RpcCallResult result;
};
} // namespace

TEST (ExitDuringOpen, TheHandleTheDeviceOpenedIsClosedAgain)
{
    const OpenCase cases[] = {
        { "sample file read", Store::sampleFiles, Direction::read, 0x30 },
        { "raw file read", Store::rawFiles, Direction::read, 0x33 },
        { "slot read", Store::dataSlots, Direction::read, 0x54 },
        { "sample file write", Store::sampleFiles, Direction::write, 0x40 },
        { "raw file write", Store::rawFiles, Direction::write, 0x43 },
        { "slot write", Store::dataSlots, Direction::write, 0x57 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SimulatedDevice d;
        ASSERT_TRUE (d.sim.putSampleFile ("/old.bin", patternBytes (20000, 5)));
        ASSERT_TRUE (d.sim.putRawFile ("/old.bin", patternBytes (20000, 5)));
        d.sim.setSlot ("/projects", 2, { "Old", patternBytes (20000, 5), SimulatedSlot::readable | SimulatedSlot::writable, true });

        TransferJob job (*d.device, c);
        std::atomic<bool> opening { false };
        // Holds the open at the device until the job was told to exit.
        d.sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>&) {
            if (id != c.openCommand)
                return;
            opening = true;
            ferrin::testing::waitUntil ([&] { return job.shouldExit(); });
        });
        ferrin::testing::JobRunner runner;
        runner.start (job);
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return opening.load(); }));
        job.signalJobShouldExit();
        ASSERT_TRUE (runner.waitForEnd (job));
        d.sim.setRequestObserver ({});

        EXPECT_FALSE (job.result.ok);
        EXPECT_TRUE (d.sim.openHandles().empty());
        EXPECT_FALSE (d.sim.sampleFile ("/up.bin").has_value());
        EXPECT_FALSE (d.sim.rawFile ("/up.bin").has_value());
        EXPECT_FALSE (d.sim.slot ("/projects/1")->inUse);
    }
}
