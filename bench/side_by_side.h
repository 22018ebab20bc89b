#pragma once

// Timing of the program's drawing beside JUCE's, in the same run: both sides run interleaved in
// every iteration; the counter "ratio" is ours divided by JUCE's (the reported time is ours).
#include "testing/ui/scoped_look_and_feel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace ferrin::bench
{
// JUCE's GUI set up and LookAndFeelNorvane installed as the application installs it, once per
// process, on the benchmark's thread.
struct Environment
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
};

inline Environment& environment()
{
    static Environment env;
    return env;
}

template <typename Work>
double secondsFor (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Runs ours and JUCE's side by side in every iteration; the benchmark's time is ours.
template <typename Ours, typename Theirs>
void compare (benchmark::State& state, Ours&& ours, Theirs&& theirs, int operationsPerIteration)
{
    double oursSeconds = 0.0, theirsSeconds = 0.0;

    for (auto _ : state)
    {
        const auto seconds = secondsFor (ours);
        oursSeconds += seconds;
        theirsSeconds += secondsFor (theirs);
        state.SetIterationTime (seconds);
    }

    const auto perOperation = [&] (double seconds) { return seconds * 1.0e9 / (double) state.iterations() / operationsPerIteration; };
    state.counters["ns_ours"] = perOperation (oursSeconds);
    state.counters["ns_juce"] = perOperation (theirsSeconds);
    state.counters["ratio"] = oursSeconds / theirsSeconds;
}
} // namespace ferrin::bench
