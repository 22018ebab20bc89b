#pragma once

#include <string_view>

// Whether the framework's JSON parser may be given this text from outside. That parser recurses
// once per nesting level without a limit, overflows its integers on long digit runs, takes any
// character after a '-' as the start of a number, and decodes malformed UTF-8 into other characters
// (quotes among them). So the text must be well-formed UTF-8 (up to its first NUL, where the parser
// stops), nest no deeper than maxDepth, hold no digit run longer than maxDigitRun (maxExponentDigitRun in
// an exponent) outside strings, and have a digit after every '-' outside strings. Brackets inside strings
// do not count. A 19-digit run can overflow the parser's 64-bit accumulator, a 10-digit exponent its int.
bool isSafeForJsonParser (std::string_view text, int maxDepth, int maxDigitRun = 15, int maxExponentDigitRun = 9);
