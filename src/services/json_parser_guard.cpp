/*
 * Scans the text once, without recursion, and refuses what the framework's parser cannot take.
 * Quote state comes first in the loop, so that digits, brackets and minus signs inside strings are
 * skipped before any limit is applied.
 */
#include "services/json_parser_guard.h"

#include <cstdint>

#include "base/utf8_text.h"

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Whether the digit run starting at i is a number's exponent ("e5", "E-5", "e+5").
bool startsExponent (std::string_view text, size_t i)
{
    const auto isE = [] (char c) { return c == 'e' || c == 'E'; };
    if (i >= 1 && isE (text[i - 1]))
        return true;
    return i >= 2 && (text[i - 1] == '+' || text[i - 1] == '-') && isE (text[i - 2]);
}
} // namespace

bool isSafeForJsonParser (std::string_view text, int maxDepth, int maxDigitRun, int maxExponentDigitRun)
{
    // Without a NUL, find gives npos and the whole text is kept.
    text = text.substr (0, text.find ('\0'));
    if (! isWellFormedUtf8 (text))
        return false;

    int depth = 0;
    int digitRun = 0;
    int digitRunLimit = maxDigitRun;
    char quote = 0; // the quote that opened the string being read, 0 outside strings
    bool escaped = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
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

        // The limit is chosen at the first digit of a run and kept to its end: in "12e345" the run
        // 12 gets maxDigitRun and 345 gets maxExponentDigitRun.
        if (! isDigit (c))
            digitRun = 0;
        else if (digitRun++ == 0)
            digitRunLimit = startsExponent (text, i) ? maxExponentDigitRun : maxDigitRun;
        if (digitRun > digitRunLimit)
            return false;

        // The framework's parser takes single-quoted strings too.
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
        else if (c == '-')
        {
            // Only looks ahead and leaves i alone, so the digits are still counted by the loop. "-
            // 5" passes, while "-]" and a final "-" are refused.
            size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' || text[next] == '\r'))
                ++next;
            if (next == text.size() || ! isDigit (text[next]))
                return false;
        }
    }
    return true;
}
