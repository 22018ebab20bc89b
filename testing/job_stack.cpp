#include "testing/job_stack.h"

#include "state/identifiers.h"
#include "testing/device_nodes.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
JobStack::JobStack (JobStackTiming timing, FerrinManager::MakeJob makeJob, bool osUpgradeNeedsConfirm)
    : devices (IDs::DEVICES),
      factory (timing.worker, { 1000 }),
      registry (devices, &factory, timing.graveyardPeriodMs),
      pollers (devices, registry, timing.pollers),
      cache (registry, devices, timing.listing)
{
    auto owned = std::make_unique<FerrinManager> (registry, osUpgradeNeedsConfirm, FerrinManager::AcceptsFile {}, std::move (makeJob));
    managerView = owned.get();
    api = std::make_unique<FerrinAPI> (std::move (owned), registry);
}

JobStack::~JobStack()
{
    api.reset();
    devices.removeAllChildren (nullptr);
}

int JobStack::connectSimulator (int timeoutMs)
{
    auto& ports = sim.midiPort (*backend).ports();
    auto node = midiDeviceNode (ports.getInputInfo(), ports.getOutputInfo());
    devices.appendChild (node, nullptr);

    if (! pumpUntil ([&] { return (bool) node[IDs::connected]; }, timeoutMs))
        return 0;
    return node[IDs::deviceIndex];
}

bool JobStack::allTasksEnded() const
{
    // The planning adds its last tasks just before its step ends, and they reach the list through
    // the message loop: the order of these checks keeps tasks in flight from being missed.
    if (api->getPlanningStepCount() != 0 || managerView->getTasksBeingListed() != 0 || managerView->getJobCount() != 0)
        return false;
    const auto& tasks = managerView->getTasks();
    return ! tasks.empty() && std::all_of (tasks.begin(), tasks.end(), [] (const auto& task) { return task->status.load() >= FerrinTaskStatus::done; });
}

void JobStack::unplug()
{
    registry.removeChild();
}
} // namespace ferrin::testing
