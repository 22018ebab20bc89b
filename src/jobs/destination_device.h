#pragma once

#include <memory>

#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// The first steps of a job that sends something from the computer to a device: the task must name
// what it sends, and its destination's device must be known to the registry. Sets status 1
// ("Preparing ferrin") on the way, or status 4 with the reason; an expired pointer means the
// job ends there.
std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> prepareForDestinationDevice (FerrinJob& job, DeviceCollectionIfc& registry);

// The first steps of the work: status 2, progress 0, and the device locked for the work; null, with
// status 4 "Device disconnected", when it has gone since the preparation.
std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> startWorkOnDestinationDevice (FerrinJob& job,
                                                                               const std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc>& device);
