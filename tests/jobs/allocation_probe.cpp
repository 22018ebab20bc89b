#include "allocation_probe.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

#include "testing/sanitizer_build.h"

// Replaces the global allocation functions of this test executable only; they count while a probe
// is armed and otherwise only forward to malloc and free.
namespace
{
std::atomic<int> armed { 0 };
std::atomic<long long> inUse { 0 };
std::atomic<long long> peak { 0 };
std::atomic<long long> allocationsMade { 0 };

#if ! defined(FERRIN_SANITIZED_BUILD)
// A sanitizer's runtime brings its own allocation functions: there the probe counts nothing and
// the memory bound is checked in the normal build only.
void* allocate (size_t size)
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (armed.load (std::memory_order_relaxed) != 0)
    {
        allocationsMade.fetch_add (1);
        const auto now = inUse.fetch_add (static_cast<long long> (malloc_usable_size (p))) + static_cast<long long> (malloc_usable_size (p));
        auto seen = peak.load();
        while (now > seen && ! peak.compare_exchange_weak (seen, now))
        {}
    }
    return p;
}

void release (void* p) noexcept
{
    if (p != nullptr && armed.load (std::memory_order_relaxed) != 0)
        inUse.fetch_sub (static_cast<long long> (malloc_usable_size (p)));
    std::free (p);
}
#endif
} // namespace

#if ! defined(FERRIN_SANITIZED_BUILD)
void* operator new (size_t size)
{
    return allocate (size);
}
void* operator new[] (size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
#endif

AllocationProbe::AllocationProbe()
{
    inUse = 0;
    peak = 0;
    allocationsMade = 0;
    armed = 1;
}

AllocationProbe::~AllocationProbe()
{
    armed = 0;
}

size_t AllocationProbe::peakBytes() const
{
    return static_cast<size_t> (std::max (0LL, peak.load()));
}

size_t AllocationProbe::allocations() const
{
    return static_cast<size_t> (allocationsMade.load());
}
