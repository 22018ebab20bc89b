// Crashes on purpose in the way its first argument names, with a crash handler installed that writes
// its report into the folder named by the second argument; "removed" as the third argument removes
// the handler again before the crash. Prints what the report should show to standard output.
//
//   crash_probe segv-worker|two-threads|abort|exception|pure-virtual|stack-overflow <folder> [removed]

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "services/crash_handler.h"

namespace crash_probe
{
struct Base
{
    virtual ~Base();
    virtual void run() = 0;
};

// Outside the anonymous namespace, so that the optimiser cannot know every class derived from Base and
// call the only implementation directly, and opaque to it, so that the call goes through the table.
#if defined(__clang__)
#define FERRIN_PROBE_OPAQUE __attribute__ ((noinline, optnone))
#else
#define FERRIN_PROBE_OPAQUE __attribute__ ((noipa))
#endif

Base* volatile current = nullptr;

FERRIN_PROBE_OPAQUE static void runCurrent()
{
    current->run();
}

// While a base class is destroyed its pure function is the one called.
FERRIN_PROBE_OPAQUE Base::~Base()
{
    current = this;
    runCurrent();
}

struct Derived : Base
{
    void run() override {}
};
} // namespace crash_probe

namespace
{
volatile int* protectedPage()
{
    static void* page = ::mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*> (page);
}

void faultOnWorkerThread()
{
    std::thread worker ([] {
        std::printf ("thread %d\naddress %p\n", ::gettid(), static_cast<void*> (const_cast<int*> (protectedPage())));
        std::fflush (stdout);
        *protectedPage() = 1;
    });
    worker.join();
}

void faultOnTwoThreadsAtOnce()
{
    std::atomic<int> ready { 0 };
    auto fault = [&ready] {
        ++ready;
        while (ready.load() < 2)
        {
        }
        *protectedPage() = 1;
    };
    std::thread first (fault), second (fault);
    first.join();
    second.join();
}

volatile long recursionLimit = 1L << 40;

__attribute__ ((noinline)) long recurse (long depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char> (depth);
    if (depth >= recursionLimit)
        return frame[0];
    return recurse (depth + 1) + frame[0];
}
} // namespace

int main (int argc, char** argv)
{
    // The tests crash on purpose many times: no core files.
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);

    if (argc < 3)
        return 2;
    const std::string_view mode (argv[1]);

    CrashHandler handler (juce::File (juce::String::fromUTF8 (argv[2])));
    if (! handler.install())
        return 3;
    if (argc > 3 && std::string_view (argv[3]) == "removed")
        handler.remove();
    std::printf ("main %d\n", ::gettid());
    std::fflush (stdout);

    if (mode == "segv-worker")
        faultOnWorkerThread();
    else if (mode == "two-threads")
        faultOnTwoThreadsAtOnce();
    else if (mode == "abort")
        std::abort();
    else if (mode == "exception")
        throw std::runtime_error ("thrown by the crash probe");
    else if (mode == "pure-virtual")
        delete static_cast<crash_probe::Base*> (new crash_probe::Derived());
    else if (mode == "stack-overflow")
        return static_cast<int> (recurse (0));
    return 4;
}
