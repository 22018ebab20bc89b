/*
 * Checks the manifest model in both directions: containerToJson writes a Container as text, and
 * parseText sends text through JUCE's parser and then parseContainer. The writing tests compare
 * with literal text or with JUCE's own writer. The reading tests feed missing members and members
 * of the wrong type and pin what these turn into. A separate test feeds awkward text to
 * parseJsonBounded, where a void var means refused. The tests share no state.
 */
#include <gtest/gtest.h>

#include "jobs/backup_container.h"
#include "jobs/file_kinds.h"
#include "services/bounded_json.h"

using namespace norvane::cloud::model;
namespace model = norvane::cloud::model;

namespace
{
// The size is passed along, so the conversion goes by byte count. Text that JUCE cannot parse
// becomes a void var, which parseContainer turns into a default Container without reporting an
// error.
Container parseText (const std::string& text)
{
    return parseContainer (juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))));
}

// ASCII throughout, because the test that compares with JUCE's writer needs it: JUCE escapes other
// characters, containerToJson does not.
Container fullContainer()
{
    auto c = makeContainer (0, 14, "Song");
    c.FirmwareVersion = "1.20";
    // 5000000000 is past 32 bits (4294967296), so a size cut to 32 bits would come back as
    // 705032704 and break the round trip.
    c.Sample = model::Sample { "Samples/one.wav", "1234", 5000000000LL };
    MetaInfo info;
    info.Type = "Bass";
    info.Tags = std::vector<std::string> { "dark", "warm" };
    info.Instrument = InstrumentInfo { "Synth", "SY" };
    // Present but empty, which has to stay different from absent through writing and reading.
    info.Genre = std::vector<std::string> {};
    info.Author = "Me";
    info.Length = "4";
    info.VoiceType = "mono";
    c.MetaInfo = info;
    c.Sounds = std::vector<std::string> { "a", "b" };
    c.Samples = std::vector<model::Sample> { { "Samples/samples/kick.wav", "4294967295", 48000 }, { "Samples/x.wav", "7", 0 } };
    return c;
}
} // namespace

TEST (BackupContainer, KeysComeInTheManifestsOrderInJucesLayout)
{
    auto c = makeContainer (0, 14, "Song");
    c.FirmwareVersion = "1.20";
    // Lines end in CR LF and indent by two spaces. The 0 given to makeContainer becomes "Project",
    // the product number becomes text in a list, and optionals that are not set write no key.
    const std::string expected = "{\r\n"
                                 "  \"FormatVersion\": \"1.0\",\r\n"
                                 "  \"ProductType\": [\r\n"
                                 "    \"14\"\r\n"
                                 "  ],\r\n"
                                 "  \"Payload\": \"Song\",\r\n"
                                 "  \"FileType\": \"Project\",\r\n"
                                 "  \"FirmwareVersion\": \"1.20\"\r\n"
                                 "}";
    EXPECT_EQ (containerToJson (c), expected);

    const auto back = parseText (expected);
    EXPECT_EQ (back.ProductType, std::vector<int> { 14 });
    EXPECT_EQ (back.FirmwareVersion, std::optional<std::string> ("1.20"));
    EXPECT_FALSE (back.Sample || back.MetaInfo || back.Sounds || back.Samples);
    EXPECT_EQ (back, c);
}

TEST (BackupContainer, AsciiManifestIsExactlyWhatJuceWrites)
{
    const auto c = fullContainer();
    // Comparing the text, not the parsed result, also pins key order, indentation and line ends.
    EXPECT_EQ (containerToJson (c), juce::JSON::toString (containerToVar (c)).toStdString());
    EXPECT_EQ (parseText (containerToJson (c)), c);
}

TEST (BackupContainer, TextOutsideAsciiIsUtf8AndControlCharactersAreJsonEscapes)
{
    auto c = makeContainer (3, 14, juce::String::fromUTF8 ("S\xc3\xbc\xc3\x9f.mrsnd"));
    c.MetaInfo = MetaInfo {};
    // "\a" is the byte 0x07, followed by the letter b. The third literal is split because a hex
    // escape takes in as many hex digits as follow: "\x1fde" would be read as one character.
    c.MetaInfo->Tags = std::vector<std::string> { "a\ab", "tab\there", "\x1f"
                                                                       "del\x7f" };
    // The UTF-8 bytes of the payload name pass through unescaped, while the tab gets its short
    // escape and the other control characters get four hex digits. DEL (0x7f) is escaped as well.
    const std::string expected = "{\r\n"
                                 "  \"FormatVersion\": \"1.0\",\r\n"
                                 "  \"ProductType\": [\r\n"
                                 "    \"14\"\r\n"
                                 "  ],\r\n"
                                 "  \"Payload\": \"S\xc3\xbc\xc3\x9f.mrsnd\",\r\n"
                                 "  \"FileType\": \"Sound\",\r\n"
                                 "  \"MetaInfo\": {\r\n"
                                 "    \"Tags\": [\r\n"
                                 "      \"a\\u0007b\",\r\n"
                                 "      \"tab\\there\",\r\n"
                                 "      \"\\u001fdel\\u007f\"\r\n"
                                 "    ]\r\n"
                                 "  }\r\n"
                                 "}";
    EXPECT_EQ (containerToJson (c), expected);

    // MetaInfo reads back with its absent members present but empty; the texts are intact.
    const auto back = parseText (expected);
    EXPECT_EQ (back.Payload, c.Payload);
    EXPECT_EQ (back.MetaInfo->Tags, c.MetaInfo->Tags);
}

TEST (BackupContainer, ReadingRules)
{
    const auto c = parseText (R"({ "FormatVersion": 1.5, "ProductType": [14, "24", "7abc", true, 1e300, -1e300, {}],
                                   "FileType": "Kit", "Payload": 12 })");
    EXPECT_EQ (c.FormatVersion, "1.5");
    EXPECT_EQ (c.Payload, "12");
    // Elements are converted, not dropped: text gives its leading number ("7abc" is 7), true is 1,
    // 1e300 and -1e300 stop at the ends of int's range, and an object counts as 0.
    EXPECT_EQ (c.ProductType, (std::vector<int> { 14, 24, 7, 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0 }));

    // An absent key leaves the optional unset; an empty list sets it to an empty list, and so does
    // a value that is no list.
    EXPECT_EQ (parseText (R"({ "Samples": [] })").Samples, std::optional<std::vector<model::Sample>> (std::vector<model::Sample> {}));
    EXPECT_FALSE (parseText (R"({ "Payload": "x" })").Samples);
    EXPECT_EQ (parseText (R"({ "Samples": "none" })").Samples, std::optional<std::vector<model::Sample>> (std::vector<model::Sample> {}));
    // A lone value is not taken as a list of one element.
    EXPECT_EQ (parseText (R"({ "ProductType": "14" })").ProductType, std::vector<int> {});

    // A sample that is not an object names nothing and is skipped; sizes are 64-bit.
    const auto samples = parseText (R"({ "Samples": [ 3, { "FileName": "a.wav", "Hash": 99, "FileSize": 5000000000 }, "x", { } ] })").Samples;
    ASSERT_TRUE (samples);
    // The empty object counts as a sample, with empty texts and size 0, so two of the four
    // elements remain. The number 99 is read as the text "99".
    ASSERT_EQ (samples->size(), 2u);
    EXPECT_EQ ((*samples)[0], (model::Sample { "a.wav", "99", 5000000000LL }));
    EXPECT_EQ ((*samples)[1], (model::Sample { "", "", 0 }));

    const auto single = parseText (R"({ "Sample": { "FileName": "b.wav", "FileSize": 6000000000 } })").Sample;
    ASSERT_TRUE (single);
    EXPECT_EQ (single->FileSize, 6000000000LL);

    const auto info = parseText (R"({ "MetaInfo": { "voice_type": 2, "Tags": "x", "Instrument": "piano" } })").MetaInfo;
    ASSERT_TRUE (info);
    // "voice_type" is accepted where "VoiceType" is missing; when both are there, "VoiceType"
    // wins.
    EXPECT_EQ (info->VoiceType, std::optional<std::string> ("2"));
    EXPECT_EQ (info->Tags, std::optional<std::vector<std::string>> (std::vector<std::string> {}));
    EXPECT_EQ (info->Type, std::optional<std::string> (""));
    // An instrument that is not an object is dropped, whereas the missing Type above comes back as
    // empty text.
    EXPECT_FALSE (info->Instrument);
    EXPECT_EQ (parseText (R"({ "MetaInfo": { "VoiceType": "poly", "voice_type": "mono" } })").MetaInfo->VoiceType,
               std::optional<std::string> ("poly"));

    EXPECT_EQ (parseContainer (juce::var()), Container {});
    EXPECT_EQ (parseContainer (juce::var ("text")), Container {});
}

TEST (BoundedJson, RefusesDeepNestingAndOverlongNumbers)
{
    // JUCE's parser recurses for nested arrays, so unlimited depth could exhaust the stack. 64
    // levels have to pass.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded (std::string (64, '[') + std::string (64, ']')).isArray());
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded (std::string (100000, '[') + std::string (100000, ']')).isVoid());
    // Brackets inside strings of either quote do not count; a quote inside the other kind does not end it.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[\"" + std::string (100, '[') + "\"]").isArray());
    // Were the double quote inside single quotes taken as the start of a string, the brackets
    // after it would be skipped and the 101 levels would go unnoticed.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("['\"', " + std::string (100, '[') + std::string (100, ']') + "]").isVoid());
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[123456789012345678]").isArray());
    // 22 digits do not fit into 64 bits, the 18 above do. Inside a string, as below, digits are
    // plain text and their number does not matter.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[1234567890123456789012]").isVoid());
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[\"1234567890123456789012\"]").isArray());
    // An exponent of ten digits would overflow JUCE's int while it reads the number.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[1.5e300, 2E-3, 1e+12]").isArray());
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[1e2400240241]").isVoid());
    // The limit for exponents lies well below int's range: five digits are refused already.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[1.0E-99999]").isVoid());
    // A blank between the minus sign and its digits is accepted.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("[-12, - 3, 1e-5]").isArray());
    // The literal is split so that the hex escape ends before the digits, which would otherwise be
    // read as part of it.
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded (juce::String::fromUTF8 ("{\"a\": -\xbd"
                                                                                "234123234234123234}"))
                     .isVoid());
    // A minus sign that ends the text (a NUL byte may follow it in a file, with digits after).
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("{\"a\": -").isVoid());
    EXPECT_TRUE (norvane::juce_tools::parseJsonBounded ("{\"a\": - ").isVoid());
}
