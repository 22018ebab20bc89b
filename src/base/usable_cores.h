#pragma once

// The number of cores this thread may run on: those of its affinity mask (taskset, a container's
// cpuset), not every core the machine has. At least 1.
int usableCoreCount();
