// The benchmarks' main: everything JUCE needs lives for main()'s run only.
#include <benchmark/benchmark.h>

#include "bench_environment.h"
#include "testing/ui/window_atoms.h"

namespace
{
ferrin::bench::Environment* mainEnvironment = nullptr;
}

namespace ferrin::bench
{
// Before JUCE opens the display, for the benchmarks that show windows (window_atoms.h).
Environment::Environment() : displayPrepared ((ferrin::testing::prepareDisplayForWindows(), true))
{
}

Environment& environment()
{
    jassert (mainEnvironment != nullptr);
    return *mainEnvironment;
}
} // namespace ferrin::bench

int main (int argc, char** argv)
{
    ferrin::bench::Environment environment;
    mainEnvironment = &environment;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mainEnvironment = nullptr;
    return 0;
}
