// Outside text made valid before it becomes a juce::String the program cuts, and the bounded XML
// parse every settings file and value goes through.

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "base/bounded_xml.h"
#include "base/utf8_text.h"

namespace
{
const juce::String replacement = juce::String::charToString (0xfffd);

// Every cut of the text: under AddressSanitizer a text that JUCE measures short fails here.
void cutEverywhere (const juce::String& text)
{
    for (int i = 0; i <= text.length(); ++i)
    {
        EXPECT_EQ (text.substring (i).length(), text.length() - i);
        EXPECT_EQ (text.substring (0, i).length(), i);
    }
}

struct MalformedCase
{
    const char* what;
    std::string bytes;
    juce::String expected;
};

std::vector<MalformedCase> malformedCases()
{
    const auto tail = std::string (40, 'b'); // long enough that a short measure shows under AddressSanitizer
    const auto r = replacement;
    return {
        { "overlong zero", "take\xc0\x80" + tail, "take" + r + r + juce::String (tail) },
        { "overlong slash", "a\xc0\xaf", "a" + r + r },
        { "three-byte overlong", "\xe0\x80\x80x", r + r + r + "x" },
        { "lone continuation", "\x80" + tail, r + juce::String (tail) },
        { "truncated at the end", "euro \xe2\x82", "euro " + r + r },
        { "truncated before ASCII", "\xe2\x82x", r + r + "x" },
        { "surrogate", "\xed\xa0\x80", r + r + r },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", r + r + r + r + r },
        { "Latin-1 accent", "caf\xe9 au lait", "caf" + r + " au lait" },
        { "Latin-1 capital A grave", "\xc0la carte", r + "la carte" },
    };
}
} // namespace

TEST (OutsideText, MalformedUtf8BecomesReplacementCharactersThatCanBeCut)
{
    for (const auto& c : malformedCases())
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (isWellFormedUtf8 (c.bytes));
        const auto text = validText (c.bytes);
        EXPECT_EQ (text, c.expected);
        EXPECT_TRUE (holdsValidText (text));
        cutEverywhere (text);

        // What JUCE makes of the same bytes: held as they are, so only shownText may be cut.
        const auto fromJuce = juce::String::fromUTF8 (c.bytes.data(), static_cast<int> (c.bytes.size()));
        EXPECT_FALSE (holdsValidText (fromJuce));
        EXPECT_EQ (shownText (fromJuce), c.expected);
    }
}

TEST (OutsideText, WellFormedTextIsKeptAsItIsAndEndsAtANul)
{
    const std::string words = "a b/\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb9~";
    EXPECT_TRUE (isWellFormedUtf8 (words));
    EXPECT_EQ (validText (words), juce::String::fromUTF8 (words.data(), static_cast<int> (words.size())));
    EXPECT_EQ (validText (words).length(), 8);

    const std::string withNul ("name\0rest", 9);
    EXPECT_EQ (validText (withNul), "name");
    EXPECT_EQ (validText (nullptr, 5), juce::String());
    EXPECT_EQ (shownText ("plain"), "plain");
}

TEST (OutsideText, FileBytesAreReadWithinTheirSizeWhateverTheirByteOrderMark)
{
    // Each exactly as large as its bytes, so that a read past the end shows under AddressSanitizer.
    const auto read = [] (std::vector<uint8_t> bytes) { return textOfFileBytes (bytes.data(), bytes.size()); };
    EXPECT_EQ (read ({ 0xef, 0xbb, 0xbf }), juce::String());
    EXPECT_EQ (read ({ 0xef, 0xbb, 0xbf, 'x' }), "x");
    EXPECT_EQ (read ({ 0xff, 0xfe }), juce::String());
    EXPECT_EQ (read ({ 0xfe, 0xff }), juce::String());
    EXPECT_EQ (read ({ 0xff, 0xfe, 'h', 0, 'i', 0 }), "hi");
    EXPECT_EQ (read ({ 0xfe, 0xff, 0, 'h', 0, 'i', 0 }), "hi");                                             // an odd byte at the end is left out
    EXPECT_EQ (read ({ 0xff, 0xfe, 0x00, 0xd8, 'a', 0 }), replacement + "a");                               // a lone surrogate
    EXPECT_EQ (read ({ 0xff, 0xfe, 0x3c, 0xd8, 0xb9, 0xdf }), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9")); // a pair
    EXPECT_EQ (read ({ 0xff, 0xfe, 'a', 0, 0, 0, 'b', 0 }), "a");
    EXPECT_EQ (read ({ 0xef, 0xbb, 0xbf, 0xc0, 0x80 }), replacement + replacement);
    EXPECT_EQ (read ({ 'a' }), "a");
    EXPECT_EQ (textOfFileBytes (nullptr, 0), juce::String());
}

// A text that lists many rows (the program's own drag texts) may hold any number of elements, and
// is capped in its nesting instead: the parser's recursion is what must stay bounded.
TEST (BoundedXmlParse, NestingCapsCountElementsAsTheParserNests)
{
    const BoundedXml::Limits rows { BoundedXml::maxTextBytes * 8, std::numeric_limits<int>::max(), 3 };
    const auto many = "<L>" + juce::String::repeatedString ("<F p=\"a\"/>", 20000) + "</L>";
    EXPECT_FALSE (BoundedXml::isSafeForXmlParser (many));
    ASSERT_TRUE (BoundedXml::isSafeForXmlParser (many, rows));
    EXPECT_EQ (BoundedXml::parse (many, rows)->getNumChildElements(), 20000);

    const struct
    {
        const char* what;
        juce::String text;
        bool safe;
    } cases[] = {
        { "three levels", "<a><b><c/></b></a>", true },
        { "four levels", "<a><b><c><d/></c></b></a>", false },
        { "closed levels make room again", "<a><b><c/></b><b><c>x</c></b></a>", true },
        { "a \"/>\" inside a quoted value closes nothing", "<a><b x=\"/>\"><c y='/>'><d/></c></b></a>", false },
        { "a '>' inside a quoted value ends no tag", "<a><b x=\">/\"><c/></b></a>", true },
        { "end tags inside a comment close nothing", "<a><!-- </a></a> --><b><c><d/></c></b></a>", false },
        { "end tags inside character data close nothing", "<a><![CDATA[</a></a>]]><b><c><d/></c></b></a>", false },
        { "stray end tags make no room", "</x></x></x><a><b><c><d/></c></b></a>", false },
        { "elements inside a comment are none", "<a><!-- <b><c><d> --></a>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BoundedXml::isSafeForXmlParser (c.text, rows), c.safe) << c.what;
}

TEST (BoundedXmlParse, RefusesWhatJucesParserLoopsOnOrCannotTakeAndParsesTheRest)
{
    for (const auto& text : { juce::String ("<PROPERTIES><?x y?>text</PROPERTIES>"), juce::String ("<PREVIOUS><?x y?>text</PREVIOUS>"),
                              juce::String ("<A><B/><?x?></A>"), juce::String (" \n\t<A><?x y?>text</A>"), juce::String ("<!DOCTYPE A [<!ENTITY a \"&a;&a;\">]><A>&a;</A>"),
                              juce::String ("<A>&#x</A>"), juce::String ("<A>&unknown;</A>"), juce::String ("<A b=\"&#xZ;\"/>"),
                              // Character references to no character UTF-8 holds, or longer than JUCE reads.
                              juce::String ("<A b=\"&#xAD00000A;\"/>"), juce::String ("<A b=\"&#x110000;\"/>"),
                              juce::String ("<A b=\"&#xD800;\"/>"), juce::String ("<A b=\"&#57343;\"/>"), juce::String ("<A>&#0;</A>"),
                              juce::String ("<A>&#x000000041;</A>"), juce::String ("<A>&#0000000000065;</A>"), juce::String ("<A>&#99999999999;</A>"),
                              juce::String::repeatedString ("<a>", BoundedXml::maxMarkupCount + 1),
                              "<A>" + juce::String::repeatedString ("x", (int) BoundedXml::maxTextBytes) + "</A>",
                              juce::String::fromUTF8 ("<A b=\"\xc0\x80\"/>", 10) })
    {
        SCOPED_TRACE (text.substring (0, 80));
        EXPECT_FALSE (BoundedXml::isSafeForXmlParser (text));
        EXPECT_EQ (BoundedXml::parse (text), nullptr);
    }

    // Text that does not start with markup is not read: safe, whatever else it holds.
    for (const auto& text : { juce::String ("a & b"), juce::String ("fs 0 0 800 600"), juce::String(), juce::String ("&#x"),
                              juce::String ("a & b < c"), juce::String ("x<A><?x y?>text</A>") })
    {
        EXPECT_TRUE (BoundedXml::isSafeForXmlParser (text)) << text;
        EXPECT_EQ (BoundedXml::parse (text), nullptr) << text;
    }

    const auto parsed = BoundedXml::parse ("<?xml version=\"1.0\"?><!-- c --><PREVIOUS><CONNECTION name=\"a &amp; b\"><![CDATA[<x>]]></CONNECTION></PREVIOUS>");
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getChildByName ("CONNECTION")->getStringAttribute ("name"), "a & b");

    // The references JUCE writes (control characters, in decimal) and the highest character still parse.
    const auto references = BoundedXml::parse ("<A b=\"&#1;&#10;&#xD7FF;&#xE000;&#x10FFFF;&#1114111;&#x00000041;\"/>");
    ASSERT_NE (references, nullptr);
    const auto value = references->getStringAttribute ("b");
    EXPECT_TRUE (holdsValidText (value));
    EXPECT_EQ (value, juce::String::charToString (1) + "\n" + juce::String::charToString (0xd7ff) + juce::String::charToString (0xe000) + juce::String::charToString (0x10ffff) + juce::String::charToString (0x10ffff) + "A");
}

TEST (BoundedXmlParse, FindsAnElementAfterTextAtAnyDepth)
{
    EXPECT_TRUE (BoundedXml::hasElementAfterText (*BoundedXml::parse ("<A>text<B/></A>")));
    EXPECT_TRUE (BoundedXml::hasElementAfterText (*BoundedXml::parse ("<A><B><C>t<D/></C></B></A>")));
    EXPECT_FALSE (BoundedXml::hasElementAfterText (*BoundedXml::parse ("<A><B/>text</A>")));
    EXPECT_FALSE (BoundedXml::hasElementAfterText (*BoundedXml::parse ("<A><B x=\"1\"/><C/></A>")));
}
