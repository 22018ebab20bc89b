#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <juce_events/juce_events.h>

// A long run of small steps on the message thread (queuing each file of a drop of 100,000), cut into
// slices of about 10 ms with the message loop given back in between, so that input and painting go
// on. A run started while another is unfinished waits for it: steps keep the order they were asked
// in. The first slice runs at once, so a short run is over when run() returns. Message thread only.
class MessageThreadSlices : private juce::AsyncUpdater
{
public:
    static constexpr double sliceMs = 10.0;

    ~MessageThreadSlices() override;

    // Calls step (0) ... step (count - 1) in order, then `finished` (if given).
    void run (size_t count, std::function<void (size_t)> step, std::function<void()> finished = {});

    // Steps are left to run.
    bool isBusy() const { return ! runs.empty(); }

private:
    struct Run
    {
        size_t count = 0;
        size_t next = 0;
        std::function<void (size_t)> step;
        std::function<void()> finished;
    };

    void handleAsyncUpdate() override { runSlice(); }
    void runSlice();

    std::deque<Run> runs;
    bool inSlice = false;
};
