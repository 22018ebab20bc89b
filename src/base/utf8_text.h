#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

// Text from outside (file names, drops, the command line, the clipboard, archives, devices, files
// and the network) becomes a juce::String only through these. JUCE's own check
// (CharPointer_UTF8::isValidString) lets malformed sequences such as the overlong zero C0 80
// through, and a juce::String holding one is measured up to the decoded zero but copied to its real
// end: every substring of it then writes past its block.

// Well-formed UTF-8 only: no overlong forms, surrogates, code points beyond U+10FFFF or truncated
// sequences.
bool isWellFormedUtf8 (const uint8_t* text, size_t size);
bool isWellFormedUtf8 (std::string_view text);

// A juce::String holding exactly these bytes, when JUCE's string functions can work on them: text
// whose every sequence is whole and decodes to a character that takes as many bytes again (UTF-8,
// and the surrogates and code points beyond U+10FFFF that some file systems hold). Nothing for other
// bytes (a Latin-1 file name, say), on which JUCE's ways of stepping through text disagree, so that
// its strings cut, copy and trim them at other places than they measure, even past their end; and
// nothing for text holding a NUL.
std::optional<juce::String> stringHoldingBytes (std::string_view bytes);

// The bytes as text for a message: well-formed UTF-8 as it is, every other byte as \xNN.
std::string printableBytes (std::string_view bytes);

// The bytes up to the first NUL (or `size`) as text: well-formed UTF-8 as it is, each byte of a
// malformed sequence as U+FFFD. The result is always safe to cut.
juce::String validText (const char* bytes, size_t size);
juce::String validText (std::string_view bytes);

// Whether a juce::String made elsewhere (by JUCE from outside bytes) holds only well-formed UTF-8.
bool holdsValidText (const juce::String& text);

// `text` itself when JUCE can cut it where it measures it (what stringHoldingBytes accepts), else
// validText of its bytes: for code that cuts a string that may have been made from any bytes.
juce::String textSafeToCut (const juce::String& text);

// `text` itself when it holds valid text, else validText of its bytes: what a user may be shown of
// a name that cannot be used.
juce::String shownText (const juce::String& text);

// A file's bytes as text, as JUCE's String::createStringFromData reads them (a UTF-8 byte order mark
// skipped, UTF-16 with a byte order mark decoded), but never reading past `size` and always valid.
juce::String textOfFileBytes (const void* data, size_t size);

// What a log line shows of a text that may be long (a drag text, a file's content): its first
// `maxCharacters` characters as shownText gives them and, when that is not all, how long it is. A
// whole text would fill the log, once per drag move.
juce::String logExcerpt (const juce::String& text, int maxCharacters = 200);
