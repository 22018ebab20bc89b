#include <gtest/gtest.h>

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

TEST (HandOver, EveryPathRoundTripsAsTheOnePathItIs)
{
    for (const auto& path : awkwardPaths())
    {
        const auto commandLine = commandLineFromArguments ({ path });
        const auto bytes = HandOver::encode (commandLine);
        const auto decoded = HandOver::decode (bytes.data(), bytes.size());
        ASSERT_TRUE (decoded.has_value()) << path;
        EXPECT_EQ (unquoteCommandLine (*decoded), path);
    }
}

TEST (HandOver, ArgumentsSplitByTheShellFormOnePath)
{
    EXPECT_EQ (unquoteCommandLine (commandLineFromArguments ({ "/tmp/a", "b.wav" })), "/tmp/a b.wav");
    EXPECT_EQ (commandLineFromArguments ({}), "");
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

    // No path holds a NUL or bytes that are not UTF-8.
    const std::vector<uint8_t> withNul { 0, 0, 0, 3, 'a', 0, 'b' };
    EXPECT_FALSE (HandOver::decode (withNul.data(), withNul.size()).has_value());
    const std::vector<uint8_t> notUtf8 { 0, 0, 0, 2, 0xff, 0xfe };
    EXPECT_FALSE (HandOver::decode (notUtf8.data(), notUtf8.size()).has_value());

    const std::vector<uint8_t> empty { 0, 0, 0, 0 };
    EXPECT_EQ (HandOver::decode (empty.data(), empty.size()), juce::String());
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
