#pragma once

// A FIFO that the code under test must never open for reading: opening one waits for a writer, for
// good. Should the code open it anyway (the fault a test looks for), a writer comes and goes after
// a long while, so that the reader gets an end of file and the test ends and can say so.
//
//     StuckFifoReader fifo (folder.getChildFile ("pipe.wav"));
//     table.paintEveryRow();
//     EXPECT_FALSE (fifo.hadToRelease());

#include <atomic>
#include <thread>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
class StuckFifoReader
{
public:
    // Makes the FIFO; the release comes after `releaseAfterMs` unless the object is gone first.
    explicit StuckFifoReader (const juce::File& path, int releaseAfterMs = 10000);
    ~StuckFifoReader();
    StuckFifoReader (const StuckFifoReader&) = delete;
    StuckFifoReader& operator= (const StuckFifoReader&) = delete;

    bool wasMade() const noexcept { return made; }
    // Stops the watch; true when a reader had to be released.
    bool hadToRelease();

private:
    const juce::File fifo;
    bool made = false;
    std::atomic<bool> done { false }, released { false };
    std::thread writer;
};
} // namespace ferrin::testing
