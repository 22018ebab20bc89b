#pragma once

#include <cstddef>

// Watches the memory allocated through operator new while it lives: the highest amount in use at
// once beyond what was in use when it started, and how many allocations were made.
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();

    size_t peakBytes() const;
    size_t allocations() const;
};
