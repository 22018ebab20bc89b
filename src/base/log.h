#pragma once

#include <utility>

#include <fmt/format.h>

#include "base/juce_string_format.h"
#include "base/norvane_logger.h"

// Logging through the process-wide handle. Before set-up (or after shutdown) lines are dropped,
// so library code may log from any thread without knowing whether the application set up a log.
namespace ferrin::log
{
template <typename... Args>
void at (spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args)
{
    if (auto logger = NorvaneLogger::get())
        logger->log (level, format, std::forward<Args> (args)...);
}

template <typename... Args> void trace (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::trace, f, std::forward<Args> (a)...); }
template <typename... Args> void debug (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::debug, f, std::forward<Args> (a)...); }
template <typename... Args> void info (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::info, f, std::forward<Args> (a)...); }
template <typename... Args> void warn (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::warn, f, std::forward<Args> (a)...); }
template <typename... Args> void error (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::err, f, std::forward<Args> (a)...); }
template <typename... Args> void critical (fmt::format_string<Args...> f, Args&&... a) { at (spdlog::level::critical, f, std::forward<Args> (a)...); }
} // namespace ferrin::log
