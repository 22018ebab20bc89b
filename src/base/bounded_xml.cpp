#include "base/bounded_xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/utf8_text.h"

namespace BoundedXml
{
namespace
{
// The part after "&#": decimal digits, or 'x' and hexadecimal digits, then ';', naming a character
// UTF-8 can hold. JUCE's parser takes up to 8 hexadecimal or 12 decimal digits and appends whatever
// number they make as a character: a surrogate or a number past U+10FFFF gives a string measured
// otherwise than it is written, and every copy of it then writes past its block.
bool isWellFormedCharacterReference (juce::CharPointer_UTF8 p)
{
    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    const int base = hex ? 16 : 10, mostDigits = hex ? 8 : 12;
    int digits = 0;
    uint32_t value = 0;
    for (int digit; (digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (juce::CharacterFunctions::isDigit (*p) ? *p - '0' : -1)) >= 0; ++p)
    {
        if (++digits > mostDigits)
            return false;
        value = value * static_cast<uint32_t> (base) + static_cast<uint32_t> (digit);
        if (value > 0x10ffff)
            return false;
    }
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    return digits > 0 && *p == ';' && value != 0 && ! surrogate;
}

// The part after '&' names one of XML's five entities (JUCE ignores their case).
bool isPredefinedEntity (juce::CharPointer_UTF8 p)
{
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), static_cast<int> (std::strlen (name))) == 0)
            return true;
    return false;
}

bool markupIsSafe (const juce::String& text, int markupCap)
{
    int markup = 0;
    bool inElements = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // JUCE's parser steps past the end of the text after a hexadecimal reference without digits,
        // and parses the name of an unknown entity as markup; the formats read use the predefined ones.
        if (c == '&' && ! (*p == '#' ? isWellFormedCharacterReference (p + 1) : isPredefinedEntity (p)))
            return false;
        if (c != '<')
            continue;
        if (++markup > markupCap)
            return false;
        // Comments and character data are harmless; any other "<!" is a declaration, which the
        // formats read never hold.
        if (*p == '!' && p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) != 0
            && p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) != 0)
            return false;
        // A processing instruction followed by text inside an element sends the parser round in a
        // loop for ever; the formats read have one only in the header.
        if (*p == '?' && inElements)
            return false;
        inElements = inElements || (*p != '?' && *p != '!');
    }
    return true;
}
// Moves `p` past the first `end` (or to the end of the text).
void skipPast (juce::CharPointer_UTF8& p, const char* end)
{
    const auto length = static_cast<int> (std::strlen (end));
    while (! p.isEmpty() && p.compareUpTo (juce::CharPointer_ASCII (end), length) != 0)
        ++p;
    if (! p.isEmpty())
        p += length;
}

// Whether no element lies deeper than `maxDepth`, counted as the parser nests: comments, character
// data and processing instructions hold no elements, and a '>' or "/>" inside a quoted attribute
// value ends no tag. A stray end tag never makes room for a deeper element.
bool nestingIsWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;
        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
            skipPast (p, "-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
            skipPast (p, "]]>");
        else if (*p == '?' || *p == '!')
            skipPast (p, ">");
        else if (*p == '/')
            depth = std::max (0, depth - 1);
        else if (++depth > maxDepth)
            return false;
        else
        {
            juce::juce_wchar quote = 0, previous = 0;
            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;
                    break;
                }
                previous = c;
            }
        }
    }
    return true;
}
} // namespace

bool isSafeForXmlParser (const juce::String& text, const Limits& limits)
{
    // Valid first: JUCE measures text with malformed bytes short.
    if (! holdsValidText (text) || text.getNumBytesAsUTF8() > limits.maxTextBytes)
        return false;
    // The parser reads nothing of a text that does not start with markup after its white space.
    if (*text.getCharPointer().findEndOfWhitespace() != '<')
        return true;
    // Within the markup cap no element can lie deeper than the cap: only a lower nesting cap is checked.
    return markupIsSafe (text, limits.maxMarkupCount) && (limits.maxDepth >= limits.maxMarkupCount || nestingIsWithin (text, limits.maxDepth));
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
{
    if (! isSafeForXmlParser (text, limits))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

bool hasElementAfterText (const juce::XmlElement& element)
{
    bool afterText = false;
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || hasElementAfterText (*child))
            return true;
    }
    return false;
}
} // namespace BoundedXml
