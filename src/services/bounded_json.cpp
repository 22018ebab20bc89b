#include "services/bounded_json.h"

#include <utility>

namespace norvane::juce_tools
{
namespace
{
// JUCE's parser gathers the digits of a number in a signed 64-bit value, and those of an exponent
// in an int, without an overflow check; no document of ours holds numbers of this many digits.
constexpr int maxNumberDigits = 18;
constexpr int maxExponentDigits = 4;

// Deepest bracket nesting outside string literals, or a value past `limit` as soon as it is
// exceeded or a run of digits is too long for the parser.
int nestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0, digits = 0, digitLimit = maxNumberDigits;
    juce::juce_wchar previous = 0, beforePrevious = 0;
    bool afterMinus = false;    // JUCE takes whatever follows a minus sign for a digit
    juce::juce_wchar quote = 0; // JUCE reads strings in single quotes as well
    bool escaped = false;
    // getAndAdvance stops at the end even inside a truncated UTF-8 sequence; ++ would not.
    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            break;
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (afterMinus && ! juce::CharacterFunctions::isWhitespace (c))
        {
            if (c < '0' || c > '9')
                return limit + 1;
            afterMinus = false;
        }
        if (c == '-' && previous != 'e' && previous != 'E')
            afterMinus = true;
        if (c >= '0' && c <= '9')
        {
            if (digits++ == 0)
            {
                const auto isExponent = [] (juce::juce_wchar e) { return e == 'e' || e == 'E'; };
                const bool exponent = isExponent (previous) || ((previous == '+' || previous == '-') && isExponent (beforePrevious));
                digitLimit = exponent ? maxExponentDigits : maxNumberDigits;
            }
            if (digits > digitLimit)
                return limit + 1;
        }
        else
            digits = 0;
        beforePrevious = std::exchange (previous, c);
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            deepest = std::max (deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    // A minus sign at the end of the text: JUCE's parser reads on past the terminator for its digits.
    if (afterMinus)
        return limit + 1;
    return deepest;
}
} // namespace

juce::var parseJsonBounded (const juce::String& text, int maxDepth)
{
    if (nestingDepth (text, maxDepth) > maxDepth)
        return {};
    return juce::JSON::parse (text);
}
} // namespace norvane::juce_tools
