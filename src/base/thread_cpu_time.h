#pragma once

// The calling thread's own CPU time in milliseconds, which runs only while the thread is on a core;
// where the system has no such clock, the wall clock.
double callingThreadCpuMs();
