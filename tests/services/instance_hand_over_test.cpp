#include <gtest/gtest.h>

#include "services/instance_hand_over.h"
#include "services/utf8_text.h"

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

// File names in other encodings than UTF-8, as the file system holds them.
const std::string latin1Name = "/tmp/caf\xe9 \xb0 \xff.wav";

TEST (HandOver, EveryPathRoundTripsAsTheOnePathItIs)
{
    std::vector<std::string> paths { latin1Name, "/tmp/\xc3\x28 broken \xe2\x82 sequences" };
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
    // Held as bytes, a name in another encoding still names its file.
    EXPECT_EQ (juce::File (*stringHoldingBytes (latin1Name)).getFullPathName().toStdString(), latin1Name);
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

    // No path holds a NUL; bytes that a juce::String would measure short of their end (here an
    // overlong zero, a lone lead byte whose bits are all zero, a sequence that decodes to fewer
    // bytes than it has) cannot be held.
    const std::vector<std::vector<uint8_t>> unholdable { { 0, 0, 0, 3, 'a', 0, 'b' },
                                                         { 0, 0, 0, 4, '/', 0xc0, 0x80, 'x' },
                                                         { 0, 0, 0, 4, '/', 0xe0, '.', 'x' },
                                                         { 0, 0, 0, 3, '/', 0x80, 'x' },
                                                         { 0, 0, 0, 5, '/', 0xf0, 0x9f, 0x98, 'x' },
                                                         { 0, 0, 0, 3, '/', 0xc1, 0xbf } };
    for (const auto& message : unholdable)
        EXPECT_FALSE (HandOver::decode (message.data(), message.size()).has_value()) << message.size();
    const std::vector<uint8_t> notUtf8 { 0, 0, 0, 2, 0xff, 0xfe };
    EXPECT_EQ (HandOver::decode (notUtf8.data(), notUtf8.size())->toStdString(), "\xff\xfe");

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
