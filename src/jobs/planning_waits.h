#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Waits of the facade's planning steps, which run on its pool and must end soon after the pool
// asks them to exit, also while a device answer is outstanding.

// The pool asked the running planning step to exit.
inline bool planningShouldStop()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

// The device's answer, or nothing when the call failed (its text goes to `error`) or the step was
// told to exit first; the exit request is seen within about 20 ms.
template <class Answer>
std::optional<Answer> awaitPlanningAnswer (std::future<Answer> future, std::string* error = nullptr)
{
    while (future.wait_for (std::chrono::milliseconds (20)) != std::future_status::ready)
        if (planningShouldStop())
            return std::nullopt;
    if (planningShouldStop())
        return std::nullopt;
    try
    {
        return future.get();
    }
    catch (const std::future_error& e)
    {
        // The request worker gives a call up by dropping it: the device never answered.
        if (error != nullptr)
            *error = e.code() == std::future_errc::broken_promise ? std::string ("The device did not answer") : std::string (e.what());
        return std::nullopt;
    }
    catch (const std::exception& e)
    {
        if (error != nullptr)
            *error = e.what();
        return std::nullopt;
    }
}
