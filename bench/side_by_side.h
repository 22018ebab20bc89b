#pragma once

// Side-by-side timing for the user-interface benchmarks: ours and JUCE's run interleaved in the
// same iterations; the counter "ratio" is ours divided by JUCE's (the reported time is ours).
#include "support/bench_environment.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace ferrin::bench
{
template <typename Work>
inline double secondsFor (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Runs ours and JUCE's side by side in every iteration; the benchmark's time is ours.
template <typename Ours, typename Theirs>
inline void compare (benchmark::State& state, Ours&& ours, Theirs&& theirs, int operationsPerIteration)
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

// Paints ours and JUCE's component, both of ours' size, paints times per iteration side by side.
inline void comparePainting (benchmark::State& state, juce::Component& ours, juce::Component& theirs, int paints)
{
    juce::Image image (juce::Image::ARGB, ours.getWidth(), ours.getHeight(), true);
    juce::Graphics g (image);

    const auto paint = [&] (juce::Component& c) {
        for (int i = 0; i < paints; ++i)
            c.paintEntireComponent (g, false);
    };

    compare (
        state, [&] { paint (ours); }, [&] { paint (theirs); }, paints);
}
} // namespace ferrin::bench
