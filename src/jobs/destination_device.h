#pragma once

#include <memory>

#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// The first steps of a job that sends something from the computer to a device: the task must name
// what it sends, and its destination's device must be known to the registry. Sets status 1
// ("Preparing ferrin") on the way, or status 4 with the reason; an expired pointer means the
// job ends there.
std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> prepareForDestinationDevice (FerrinJob& job, DeviceCollectionIfc& registry);
