#pragma once

// One simulated device behind the registry stand-in, and a way to run the job the factory makes for
// a task on it to its end. Requests go through the product's pacing, so that no answer is resent
// and the simulator's request log is exactly what the job asked.

#include <memory>
#include <string>
#include <vector>

#include "jobs/job_factory.h"
#include "testing/device_registry_stand_in.h"
#include "testing/device_request_lines.h"
#include "testing/job_runner.h"
#include "testing/worker_timings.h"

namespace ferrin::testing
{
inline SimulatorConfig withoutCommands (std::initializer_list<uint8_t> ids, SimulatorConfig config = {})
{
    for (auto id : ids)
        std::erase (config.supportedCommands, id);
    return config;
}

struct DeviceJobFixture
{
    static constexpr int deviceIndex = 5;

    // `timing`: unansweredCallGivesUp for a test that lets a call go unanswered on purpose.
    explicit DeviceJobFixture (SimulatorConfig config = {}, norvane::midi_rpc::RpcWorkerTiming timing = answeredCalls)
        : sim (std::move (config))
    {
        device = registry.addSimulatedDevice (deviceIndex, sim, timing);
        sim.clearRequestLog();
    }

    ~DeviceJobFixture() { sim.setRequestObserver ({}); }

    static std::shared_ptr<FerrinTask> makeTask (int kind, Locurl source, Locurl destination = {})
    {
        return std::make_shared<FerrinTask> (kind, std::move (source), std::move (destination), 0, false, false);
    }

    // Runs the factory's job for the task to its end; false when it made none or the job hung. A
    // request observer the test set is removed once the job has ended.
    bool run (const std::shared_ptr<FerrinTask>& task)
    {
        auto job = createJob (task->type, task, registry);
        if (job == nullptr)
            return false;
        JobRunner runner;
        const bool ended = runner.run (*job);
        sim.setRequestObserver ({});
        return ended;
    }

    std::vector<std::string> lines() const { return requestLines (sim.requests()); }

    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    DeviceRegistryStandIn::DevicePtr device;
};

// A file `levels` folders below /a (/a/d/d/.../z.wav) on the sample file system; its path.
inline std::string putDeepFile (DeviceSimulator& sim, int levels)
{
    std::string path = "/a";
    for (int i = 0; i < levels; ++i)
        path += "/d";
    path += "/z.wav";
    sim.putSampleFile (path, { 1 });
    return path;
}

// A device place of the fixture's device.
inline Locurl onDevice (const juce::String& path, const juce::String& name, bool isDirectory = false, uint64_t size = 0)
{
    return Locurl (DeviceJobFixture::deviceIndex, path, name, isDirectory, size);
}
} // namespace ferrin::testing
