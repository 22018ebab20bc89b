#include <gtest/gtest.h>

#include "device_link/virtual_midi_ports.h"
#include "jobs/device_job_routines.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "testing/command_ids.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::pumpUntil;

namespace
{
using ferrin::testing::dataListCommand;
// The product's give-up takes four sends 5 s apart, 20 s or more: twice this still tells an end by
// cancel or unplug from a call waited out, while a loaded machine running sanitized tests side by
// side has been seen to take 4 s for the cancel alone.
constexpr double endsSoonMs = 8000.0;

// Blocks in one device call that the device never answers.
class BlockedInDeviceCallJob : public FerrinJob
{
public:
    BlockedInDeviceCallJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) : FerrinJob (std::move (t)), registry (r) {}

    bool prepare() override { return true; }
    bool doWork() override
    {
        auto device = registry.getDevice (task->source.location).lock();
        if (device == nullptr)
            return false;
        setStatus (FerrinTaskStatus::inProgress, {});
        norvane::MidiRpcDataListResponse::Data listing;
        const auto result = device->dataList ("/projects", listing);
        error = result.error;
        setStatus (FerrinTaskStatus::failed, result.error);
        return false;
    }

    DeviceCollectionIfc& registry;
    juce::String error;
};

struct JobLivenessTest : ::testing::Test
{
    JobLivenessTest()
    {
        registry.addSimulatedDevice (5, sim, productTiming);
        sim.addFault (dataListCommand, Fault::noAnswer(), 1, ferrin::testing::FaultPlan::everyOccurrence);
    }

    std::shared_ptr<FerrinTask> makeTask() const
    {
        return std::make_shared<FerrinTask> (FerrinTaskType::dataClear, Locurl (5, "/projects", "1", false, 0), Locurl(), 0, false, false);
    }

    bool callArrived (int count = 1) const
    {
        return pumpUntil ([&] { return sim.requestCount (dataListCommand) >= count; });
    }

    static double msSince (juce::int64 start) { return static_cast<double> (juce::Time::currentTimeMillis() - start); }

    // Queues one task whose job blocks on the silent device, cancels it once the device call is
    // out, and checks that the job ends soon with `message`.
    // The message of a job cancelled while it waits on the device, once the job has ended.
    juce::String messageAfterCancel (FerrinManager::MakeJob makeJob)
    {
        FerrinManager manager (registry, false, {}, std::move (makeJob));
        manager.addJob (FerrinTaskType::dataClear, Locurl (5, "/projects", "1", false, 0), {}, false);
        if (! callArrived()
            || ! pumpUntil ([&] { return manager.getTasks().size() == 1 && manager.getTasks()[0]->status.load() == FerrinTaskStatus::inProgress; }))
            return "(the job never waited on the device)";

        const auto start = juce::Time::currentTimeMillis();
        manager.removeTask (0);
        if (! pumpUntil ([&] { return manager.getTasks()[0]->status.load() == FerrinTaskStatus::failed; }))
            return "(the cancelled job did not end)";
        EXPECT_LT (msSince (start), endsSoonMs);
        return manager.getTasks()[0]->getMessage();
    }

    const DeviceRegistryStandIn::Timing productTiming { 5, 5000, 4 };
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
};

TEST_F (JobLivenessTest, PoolJobExitRequestEndsADeviceCall)
{
    BlockedInDeviceCallJob job (makeTask(), registry);
    ferrin::testing::JobRunner runner;
    runner.start (job);
    ASSERT_TRUE (callArrived());

    const auto start = juce::Time::currentTimeMillis();
    job.signalJobShouldExit();
    ASSERT_TRUE (runner.waitForEnd (job));
    EXPECT_LT (msSince (start), endsSoonMs);
    EXPECT_EQ (job.error, "Aborted due to thread exit");
}

TEST_F (JobLivenessTest, CancelThroughTheManagerEndsARunningDeviceCall)
{
    // The device call's own "Aborted due to thread exit" is no word for the user who cancelled.
    EXPECT_EQ (messageAfterCancel ([] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) { return std::make_unique<BlockedInDeviceCallJob> (std::move (t), r); }),
               "Cancelled");
}

TEST_F (JobLivenessTest, DestroyingTheManagerDrainsItsPoolWithoutWaitingForTheDevice)
{
    auto manager = std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile {}, [] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) {
        return std::make_unique<BlockedInDeviceCallJob> (std::move (t), r);
    });
    std::vector<std::shared_ptr<FerrinTask>> tasks;
    for (int i = 0; i < 3; ++i)
        manager->addJob (FerrinTaskType::dataClear, Locurl (5, "/projects", juce::String (i), false, 0), {}, false);
    ASSERT_TRUE (callArrived());
    ASSERT_TRUE (pumpUntil ([&] { return manager->getTasks().size() == 3; }));
    tasks = manager->getTasks();

    const auto start = juce::Time::currentTimeMillis();
    manager.reset();
    EXPECT_LT (msSince (start), endsSoonMs);
    // Only the running job got as far as the device; the waiting ones never started.
    EXPECT_EQ (sim.requestCount (dataListCommand), 1);
    for (auto& t : tasks)
    {
        EXPECT_TRUE (t->stop.load());
        EXPECT_EQ (t->listeners.size(), 0);
    }
}

// Blocks in the slot lookup, which waits on a future of its own.
class BlockedInSlotLookupJob : public FerrinJob
{
public:
    BlockedInSlotLookupJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) : FerrinJob (std::move (t)), registry (r) {}
    bool prepare() override { return true; }
    bool doWork() override
    {
        auto device = registry.getDevice (task->source.location).lock();
        setStatus (FerrinTaskStatus::inProgress, {});
        const auto entry = slotEntry (Locurl (task->source.location, "/projects/1", "", false, 0), *device, [this] { return shouldStop(); });
        setStatus (FerrinTaskStatus::failed, entry.name.empty() ? "no entry" : "entry");
        return false;
    }
    DeviceCollectionIfc& registry;
};

FerrinManager::MakeJob slotLookupJobs()
{
    return [] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) { return std::make_unique<BlockedInSlotLookupJob> (std::move (t), r); };
}

TEST_F (JobLivenessTest, CancelEndsAJobWaitingInTheSlotLookup)
{
    EXPECT_EQ (messageAfterCancel (slotLookupJobs()), "no entry");
}

TEST_F (JobLivenessTest, DestroyingTheFacadeReturnsSoonWhileJobsWaitForTheDevice)
{
    auto api = std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile {}, slotLookupJobs()), registry);
    api->clearData (Locurl (5, "/projects", "1", false, 0));
    api->clearData (Locurl (5, "/projects", "2", false, 0));
    ASSERT_TRUE (callArrived());

    const auto start = juce::Time::currentTimeMillis();
    api.reset();
    EXPECT_LT (msSince (start), endsSoonMs);
}

TEST (JobLivenessOverPorts, DeviceUnpluggedMidCallThenCancelled)
{
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    registry.addSimulatedMidiDevice (5, sim, *backend, { 5, 5000, 4 });
    sim.addFault (dataListCommand, Fault::portVanishes());

    auto api = std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile {}, [] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) {
                                                return std::make_unique<BlockedInDeviceCallJob> (std::move (t), r);
                                            }),
                                            registry);
    auto& manager = dynamic_cast<FerrinManager&> (api->getManager());
    api->clearData (Locurl (5, "/projects", "1", false, 0));
    ASSERT_TRUE (pumpUntil ([&] { return sim.requestCount (dataListCommand) >= 1 && manager.getTasks().size() == 1; }));

    const auto start = juce::Time::currentTimeMillis();
    api->removeTask (0);
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTasks()[0]->status.load() == FerrinTaskStatus::failed; }));
    EXPECT_LT (static_cast<double> (juce::Time::currentTimeMillis() - start), endsSoonMs);
    api.reset();
    EXPECT_LT (static_cast<double> (juce::Time::currentTimeMillis() - start), 2 * endsSoonMs);
}

TEST (JobLivenessWholeStack, UnpluggedMidCallThenFacadeDestroyed)
{
    ferrin::testing::JobStackTiming timing;
    timing.worker = { 5, 5000, 4 };
    ferrin::testing::JobStack stack (timing, [] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) {
        return std::make_unique<BlockedInDeviceCallJob> (std::move (t), r);
    });
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);
    stack.sim.addFault (dataListCommand, Fault::noAnswer(), 1, ferrin::testing::FaultPlan::everyOccurrence);
    const auto before = stack.sim.requestCount (dataListCommand);

    stack.api->clearData (Locurl (device, "/projects", "1", false, 0));
    stack.api->clearData (Locurl (device, "/projects", "2", false, 0));
    // The listing cache lists folders too: only the job's own status tells that it is in its call.
    ASSERT_TRUE (pumpUntil ([&] {
        const auto tasks = stack.manager().getTasks();
        return tasks.size() == 2 && tasks[0]->status.load() == FerrinTaskStatus::inProgress && stack.sim.requestCount (dataListCommand) > before;
    }));

    const auto start = juce::Time::currentTimeMillis();
    stack.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks()[0]->status.load() == FerrinTaskStatus::failed; }));
    EXPECT_LT (static_cast<double> (juce::Time::currentTimeMillis() - start), endsSoonMs);
    stack.api.reset();
    EXPECT_LT (static_cast<double> (juce::Time::currentTimeMillis() - start), 2 * endsSoonMs);
}
} // namespace
