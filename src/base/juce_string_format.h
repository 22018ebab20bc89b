/*
 * Hands fmt a view of the string's UTF-8 bytes and inherits the parsing of string_view, so
 * specifications such as "{:>8}" work too.
 */
#pragma once

#include <fmt/format.h>
#include <juce_core/juce_core.h>

// Lets "{}" placeholders take juce::String directly.
template <>
struct fmt::formatter<juce::String> : fmt::formatter<fmt::string_view>
{
    template <typename FormatContext>
    auto format (const juce::String& s, FormatContext& ctx) const
    {
        const auto utf8 = s.toRawUTF8();
        return fmt::formatter<fmt::string_view>::format (fmt::string_view (utf8, std::strlen (utf8)), ctx);
    }
};
