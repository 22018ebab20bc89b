#pragma once

#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace ferrin::testing
{
// Runs fn on a thread of its own and returns its result, for a test on the message thread that calls
// a routine which blocks on a device and so checks that it never runs there (as a job would call it).
template <class Fn>
auto offMessageThread (Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using Result = std::invoke_result_t<Fn&>;
    if constexpr (std::is_void_v<Result>)
    {
        std::thread thread ([&] { fn(); });
        thread.join();
    }
    else
    {
        std::optional<Result> result;
        std::thread thread ([&] { result.emplace (fn()); });
        thread.join();
        return std::move (*result);
    }
}
} // namespace ferrin::testing
