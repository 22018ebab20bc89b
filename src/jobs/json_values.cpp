/*
 * Tests parsed JSON for a property and turns a value of whatever type into text or a whole number.
 * toInt narrows what toInt64 returns; toInt64 picks the conversion by the type the var holds,
 * sending doubles to saturate and strings to leadingInteger. Other types, such as void or an
 * object, count as 0.
 */
#include "jobs/json_values.h"

#include <cmath>
#include <limits>

namespace ferrin::json
{
namespace
{
template <typename Int>
Int saturate (double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan (value))
        return 0;
    if (value <= static_cast<double> (std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // As a double, the int64_t maximum rounds up to 2^63, so the test needs >=: with > the value
    // 2^63 would reach the cast, where it does not fit.
    if (value >= static_cast<double> (std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int> (value);
}

// As juce::String::getLargeIntValue reads it (spaces, a minus sign, digits), without its
// overflow.
int64_t leadingInteger (const juce::String& s)
{
    // Text read from files may hold broken UTF-8: only getAndAdvance is safe to step with.
    auto p = s.getCharPointer();
    // A 0 marks the end of the text, and no step may follow it.
    auto c = p.getAndAdvance();
    while (c != 0 && juce::CharacterFunctions::isWhitespace (c))
        c = p.getAndAdvance();
    const bool negative = c == '-';
    if (negative)
        c = p.getAndAdvance();
    constexpr uint64_t limit = uint64_t (std::numeric_limits<int64_t>::max()) + 1;
    uint64_t value = 0;
    for (; c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = std::min (limit, value * 10 + static_cast<uint64_t> (c - '0'));
    // 2^63 does not fit a positive int64_t, so the minimum is returned without negating.
    if (negative)
        return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t> (value);
    return static_cast<int64_t> (std::min (value, limit - 1));
}
} // namespace

bool isPresent (const juce::var& object, const juce::Identifier& name)
{
    // A property whose value is null still counts as present.
    const auto* dynamicObject = object.getDynamicObject();
    return dynamicObject != nullptr && dynamicObject->hasProperty (name)
        && ! dynamicObject->getProperty (name).isMethod();
}

juce::String text (const juce::var& value)
{
    return value.toString();
}

int64_t toInt64 (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<juce::int64> (value);
    if (value.isDouble())
        return saturate<int64_t> (static_cast<double> (value));
    // Text stops at the first character that is no digit: the string "1e3" gives 1, while the
    // number 1e3 gives 1000.
    if (value.isString())
        return leadingInteger (value.toString());
    return 0;
}

int toInt (const juce::var& value)
{
    // The clamp needs the 64-bit value: 3000000000 gives 2147483647.
    const auto wide = toInt64 (value);
    return static_cast<int> (std::clamp<int64_t> (wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace ferrin::json
