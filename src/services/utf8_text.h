#pragma once

#include <cstddef>
#include <cstdint>

// Well-formed UTF-8 only: no overlong forms, surrogates, code points beyond U+10FFFF or truncated
// sequences. JUCE's own check (CharPointer_UTF8::isValidString) lets some malformed sequences
// through, and its strings then read past their end: check text from outside with this first.
bool isWellFormedUtf8 (const uint8_t* text, size_t size);
