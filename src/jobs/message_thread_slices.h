#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <juce_events/juce_events.h>

// A long run of small steps on the message thread (queuing each file of a drop of 100,000), cut into
// slices of about 10 ms with the message loop given back in between, so that input and painting go
// on. A run started while another is unfinished waits for it: steps keep the order they were asked
// in. The first slice runs at once, so a run of up to minimumSteps steps asked for while no other
// waits is over when run() returns. Message thread only.
class MessageThreadSlices : private juce::AsyncUpdater
{
public:
    static constexpr double sliceMs = 10.0;
    // A slice past its time still takes this many steps, unless the steps themselves used the time:
    // on a loaded machine the clock also runs while the thread waits for a core, and a drop of a few
    // files would otherwise be queued only after the drop returned, or not, by chance.
    static constexpr size_t minimumSteps = 16;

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
