#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// Lets a log line that a peer can make repeat without bound (a device that answers calls twice)
// through at most once a period, counting the others: the next line that goes through says how
// many were held back. Any thread.
class RepeatedLine
{
public:
    using Clock = std::chrono::steady_clock;

    explicit RepeatedLine (Clock::duration periodBetweenLines = std::chrono::seconds (1)) : period (periodBetweenLines) {}

    // How many lines were held back since the last one that went through; nothing when this one is
    // to be held back too.
    std::optional<int> admit (Clock::time_point now = Clock::now())
    {
        const std::lock_guard lock (mutex);
        if (passedAny && now - lastPassed < period)
        {
            ++heldBack;
            return std::nullopt;
        }
        passedAny = true;
        lastPassed = now;
        return std::exchange (heldBack, 0);
    }

    // What a line that went through adds about those held back before it: empty when none were.
    static std::string heldBackText (int count)
    {
        return count == 0 ? std::string() : " (" + std::to_string (count) + " more like it not logged)";
    }

private:
    const Clock::duration period;
    std::mutex mutex;
    Clock::time_point lastPassed;
    bool passedAny = false;
    int heldBack = 0;
};
