#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "services/instance_hand_over.h"

namespace
{
juce::StringArray awkwardPaths()
{
    return { "/tmp/plain.mr2prj",
             "/tmp/with blanks/a b.oypst",
             juce::String::fromUTF8 ("/tmp/n\xc3\xa4me/\xe2\x82\xac\xe6\x97\xa5\xe6\x9c\xac.wav"),
             "/tmp/control\tchar\nline\x01.wav",
             "/tmp/a/../b/./c.wav",
             "/tmp/" + juce::String::repeatedString ("x", 300) + ".wav",
             "/tmp/'single' and \"double\" quotes.wav",
             " leading and trailing blanks ",
             "\"/tmp/already quoted.wav\"" };
}

// A file name that is not UTF-8 but whole sequences (an unpaired surrogate, a code point beyond
// U+10FFFF), as some file systems hold them, and one in Latin-1.
const std::string surrogateName = "/tmp/half \xed\xa0\x80 pair \xf4\x90\x80\x80.wav";
const std::string latin1Name = "/tmp/caf\xe9 \xb0 \xff.wav";

TEST (HandOver, EveryPathRoundTripsAsTheOnePathItIs)
{
    std::vector<std::string> paths { surrogateName };
    for (const auto& path : awkwardPaths())
        paths.push_back (path.toStdString());
    for (const auto& path : paths)
    {
        const auto bytes = HandOver::encode (commandLineForPath (path));
        const auto decoded = HandOver::decode (bytes.data(), bytes.size());
        ASSERT_TRUE (decoded.has_value()) << path;
        const auto unquoted = unquoteCommandLine (*decoded);
        EXPECT_EQ (unquoted.toStdString(), path);
    }
    // Held as bytes, such a name still names its file.
    EXPECT_EQ (juce::File (*stringHoldingBytes (surrogateName)).getFullPathName().toStdString(), surrogateName);
}

TEST (HandOver, ArgumentsFormOneAbsolutePath)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* folder;
        std::optional<std::string> path;
    };
    const Case cases[] {
        { {}, "/home/u", std::string() },
        { { "/tmp/a", "b.wav" }, "/home/u", std::string ("/tmp/a b.wav") }, // split by the shell at a blank
        { { "a b.wav" }, "/home/u", std::string ("/home/u/a b.wav") },
        { { "../x/c.wav" }, "/home/u/", std::string ("/home/u/../x/c.wav") },
        { { "~x.wav" }, "/home/u", std::string ("/home/u/~x.wav") }, // a name, not the home folder
        { { "caf\xe9.wav" }, "/home/\xff", std::string ("/home/\xff/caf\xe9.wav") },
        { { "" }, "/home/u", std::string() },
        { { "a.wav" }, "", std::nullopt }, // the working folder is gone
        { { "/tmp/a.wav" }, "", std::string ("/tmp/a.wav") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (absolutePathFromArguments (c.arguments, c.folder), c.path) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ (commandLineForPath (""), "");
    EXPECT_EQ (commandLineForPath ("/a b"), "\"/a b\"");
}

TEST (HandOver, RefusesMalformedMessages)
{
    const auto good = HandOver::encode ("\"/tmp/x.wav\"");
    EXPECT_TRUE (HandOver::decode (good.data(), good.size()).has_value());

    // Too short for a header, a length that disagrees with the bytes, one above the cap.
    EXPECT_FALSE (HandOver::decode (good.data(), 3).has_value());
    EXPECT_FALSE (HandOver::decode (good.data(), good.size() - 1).has_value());
    auto longer = good;
    longer.push_back ('x');
    EXPECT_FALSE (HandOver::decode (longer.data(), longer.size()).has_value());
    std::vector<uint8_t> huge (HandOver::headerBytes + HandOver::maxTextBytes + 1, 'a');
    huge[0] = 0;
    huge[1] = 0;
    huge[2] = static_cast<uint8_t> ((HandOver::maxTextBytes + 1) >> 8);
    huge[3] = static_cast<uint8_t> (HandOver::maxTextBytes + 1);
    EXPECT_FALSE (HandOver::decode (huge.data(), huge.size()).has_value());

    // No path holds a NUL; and bytes on which JUCE's ways of stepping through text disagree cannot
    // be held: an overlong zero, a lead byte whose bits are all zero, one announcing more bytes than
    // follow (Latin-1 text), a lone continuation byte, a sequence that decodes to fewer bytes.
    const std::vector<std::string> unholdable { std::string ("a\0b", 3), "/\xc0\x80x", "/\xe0.x", "/\x80x", "/\xf0\x9f\x98x",
                                                "/\xc1\xbf", "/caf\xe9", "/caf\xe9.wav", "/5\xb0", latin1Name, "\xff\xfe" };
    for (const auto& text : unholdable)
    {
        const auto message = HandOver::encode (text);
        EXPECT_FALSE (HandOver::decode (message.data(), message.size()).has_value()) << printableBytes (text);
    }
    const std::vector<uint8_t> empty { 0, 0, 0, 0 };
    EXPECT_EQ (HandOver::decode (empty.data(), empty.size()), juce::String());
}

TEST (HandOver, PrintableBytesEscapeWhatIsNotUtf8)
{
    EXPECT_EQ (printableBytes (latin1Name), "/tmp/caf\\xe9 \\xb0 \\xff.wav");
    EXPECT_EQ (printableBytes ("n\xc3\xa4me \xe2\x82\xac"), "n\xc3\xa4me \xe2\x82\xac");
    EXPECT_EQ (printableBytes ("\xc0\x80"), "\\xc0\\x80");
}

TEST (HandOver, UnquotingDropsOneLeadingQuoteAndOneAtTheEnd)
{
    const std::pair<const char*, const char*> cases[] {
        { "\"/a b\"", "/a b" },
        { "'/a b'", "/a b" },
        { "\"/a b'", "/a b" },
        { "\"/a b", "/a b" },
        { "/a b\"", "/a b\"" },
        { "/plain", "/plain" },
        { "\"\"", "" },
        { "\"", "" },
        { "", "" },
        { "'''", "'" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (unquoteCommandLine (in), out) << in;
}
} // namespace
