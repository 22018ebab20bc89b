#pragma once

#include <exception>
#include <future>
#include <memory>
#include <type_traits>

#include <juce_events/juce_events.h>

namespace norvane::juce_tools
{
// Runs fn on the message thread: at once when called there, else posted. The future holds fn's
// result, or its exception; it breaks when the message thread can no longer run it.
template <typename Fn>
auto callOnMessageThreadAwaitable (Fn fn) -> std::future<std::invoke_result_t<Fn&>>
{
    using Result = std::invoke_result_t<Fn&>;
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();

    auto run = [promise, fn = std::move (fn)]() mutable {
        try
        {
            if constexpr (std::is_void_v<Result>)
            {
                fn();
                promise->set_value();
            }
            else
            {
                promise->set_value (fn());
            }
        }
        catch (...)
        {
            promise->set_exception (std::current_exception());
        }
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        run();
    else
        juce::MessageManager::callAsync (std::move (run));
    return future;
}
} // namespace norvane::juce_tools
