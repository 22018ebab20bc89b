#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "base/limits.h"

// Every XML the program reads from a file or a settings value goes through here first. JUCE 7's
// XmlDocument has no nesting limit, loops for ever on a processing instruction inside an element,
// expands the entities of a document type declaration recursively, steps past the end of its text
// after a malformed character reference and reads past the end of malformed UTF-8.
namespace BoundedXml
{
// Far above any settings file or value; the parser is never handed more.
inline constexpr size_t maxTextBytes = ferrin::limits::xmlTextBytes;

// Every level of nesting needs its own '<', so capping their number caps the XML parser's
// recursion without mirroring its grammar.
inline constexpr int maxMarkupCount = ferrin::limits::xmlMarkupCount;

// What a text may hold. The defaults are those of files and settings values. A text whose size
// grows with what it lists (the program's own drag texts) caps the nesting instead, which is what
// the parser's recursion (and with it the stack) depends on: an element at most `maxDepth` deep.
struct Limits
{
    size_t maxTextBytes = BoundedXml::maxTextBytes;
    int maxMarkupCount = BoundedXml::maxMarkupCount;
    int maxDepth = BoundedXml::maxMarkupCount;
};

// Whether XmlDocument may be handed this text: at most maxTextBytes of well-formed UTF-8, and,
// when it starts with markup (after white space), bounded markup and nesting, no document type
// declaration, no processing instruction after the first element and only well-formed character
// references and predefined entities. Whether the text is XML is not asked: the parser reads
// nothing of a text that does not start with markup.
bool isSafeForXmlParser (const juce::String& text, const Limits& limits = {});

// The document element of `text`, or nothing when the text is not XML or not safe to parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = {});

// Whether an element below `element` follows text. JUCE's single-line writer indents such an
// element and then writes a null line end (a crash), and JUCE's properties file reader writes
// every element value that way.
bool hasElementAfterText (const juce::XmlElement& element);
} // namespace BoundedXml
