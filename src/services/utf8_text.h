#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

// Well-formed UTF-8 only: no overlong forms, surrogates, code points beyond U+10FFFF or truncated
// sequences. JUCE's own check (CharPointer_UTF8::isValidString) lets some malformed sequences
// through, and its strings then read past their end: check text from outside with this first.
bool isWellFormedUtf8 (const uint8_t* text, size_t size);

// A juce::String holding exactly these bytes, when JUCE's string functions can work on them: text
// whose every sequence is whole and decodes to a character that takes as many bytes again (UTF-8,
// and the surrogates and code points beyond U+10FFFF that some file systems hold). Nothing for other
// bytes (a Latin-1 file name, say), on which JUCE's ways of stepping through text disagree, so that
// its strings cut, copy and trim them at other places than they measure, even past their end; and
// nothing for text holding a NUL.
std::optional<juce::String> stringHoldingBytes (std::string_view bytes);

// The bytes as text for a message: well-formed UTF-8 as it is, every other byte as \xNN.
std::string printableBytes (std::string_view bytes);
