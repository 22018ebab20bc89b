#include "services/json_parser_guard.h"

#include <cstdint>

namespace
{
bool isContinuation (uint8_t b)
{
    return (b & 0xc0) == 0x80;
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, surrogates or values past U+10FFFF.
bool isWellFormedUtf8 (std::string_view text)
{
    const auto* p = reinterpret_cast<const uint8_t*> (text.data());
    const auto* end = p + text.size();
    while (p < end)
    {
        const uint8_t b = *p;
        size_t extra = 0;
        uint8_t low = 0x80, high = 0xbf; // the range of the second byte
        if (b < 0x80)
        {
            ++p;
            continue;
        }
        if (b >= 0xc2 && b <= 0xdf)
            extra = 1;
        else if (b >= 0xe0 && b <= 0xef)
        {
            extra = 2;
            if (b == 0xe0)
                low = 0xa0;
            if (b == 0xed)
                high = 0x9f;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            extra = 3;
            if (b == 0xf0)
                low = 0x90;
            if (b == 0xf4)
                high = 0x8f;
        }
        else
            return false;

        if (static_cast<size_t> (end - p) <= extra || p[1] < low || p[1] > high)
            return false;
        for (size_t i = 2; i <= extra; ++i)
            if (! isContinuation (p[i]))
                return false;
        p += extra + 1;
    }
    return true;
}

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
            size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' || text[next] == '\r'))
                ++next;
            if (next == text.size() || ! isDigit (text[next]))
                return false;
        }
    }
    return true;
}
