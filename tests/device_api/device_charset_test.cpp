/*
 * Checks the conversion between Unicode text and the one-byte characters of a device, in both
 * directions. keptSet() is the reference: its values must survive unchanged, and the other code
 * points and bytes are walked exhaustively to see that they turn into a replacement. Further tests
 * cover short names, zero bytes, a converter shared by eight threads, and the cleaning of text
 * that a device sends about itself.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device_api/device_charset.h"
#include "testing/log_capture.h"

namespace
{
// The repertoire devices accept, written out independently of the code under test.
std::set<int> keptSet()
{
    // Printable ASCII gives 95 values, eight are taken out and 17 accented letters are added,
    // which makes the 104 that the first test asserts.
    std::set<int> kept;
    for (int c = 32; c <= 126; ++c)
        kept.insert (c);
    for (int c : { 34, 42, 58, 60, 62, 63, 92, 124 })
        kept.erase (c);
    for (int c : { 196, 197, 198, 199, 209, 214, 216, 220, 223, 228, 229, 230, 231, 241, 246, 248, 252 })
        kept.insert (c);
    return kept;
}

juce::String textOf (const std::vector<juce::juce_wchar>& codePoints)
{
    // The text is read up to its terminating zero, so a code point 0 in the input would cut it
    // short.
    std::basic_string<juce::juce_wchar> text (codePoints.begin(), codePoints.end());
    return juce::String (juce::CharPointer_UTF32 (text.c_str()));
}

juce::String keptText()
{
    std::vector<juce::juce_wchar> codePoints;
    // A std::set iterates in ascending order, so the n-th character here matches the n-th value
    // when a test walks keptSet() beside the bytes.
    for (int c : keptSet())
        codePoints.push_back ((juce::juce_wchar) c);
    return textOf (codePoints);
}

const char* const buildLine = "Building character encoding conversion maps";
} // namespace

TEST (DeviceCharset, KeptSetRoundTripsUnchanged)
{
    const auto kept = keptSet();
    ASSERT_EQ (kept.size(), 104u);

    const auto text = keptText();
    const auto bytes = toDeviceCharset (text);
    ASSERT_EQ (bytes.size(), kept.size());
    size_t i = 0;
    for (int c : kept)
        EXPECT_EQ ((uint8_t) bytes[i++], c);
    EXPECT_EQ (fromDeviceCharset (bytes), text);
}

TEST (DeviceCharset, EveryOtherCodePointEncodesAsReplacement)
{
    const auto kept = keptSet();
    std::vector<juce::juce_wchar> codePoints;
    // Zero is left out because it would end the string, and 0xD800 to 0xDFFF because surrogates
    // are not characters on their own.
    for (juce::juce_wchar c = 1; c <= 0x10FFFF; ++c)
        if (kept.count ((int) c) == 0 && (c < 0xD800 || c > 0xDFFF))
            codePoints.push_back (c);

    const auto bytes = toDeviceCharset (textOf (codePoints));
    ASSERT_EQ (bytes.size(), codePoints.size());
    for (size_t i = 0; i < codePoints.size(); ++i)
    {
        const auto c = codePoints[i];
        const char expected = (c >= 0x2012 && c <= 0x2015) ? '-' : c == 0x2053 ? '~'
                                                                               : '?';
        // FAIL() leaves the test at the first mismatch, so a broken table does not print a message
        // for each of over a million code points.
        if (bytes[i] != expected)
            FAIL() << "code point " << std::hex << (uint32_t) c << " gave byte " << (int) (uint8_t) bytes[i];
    }
}

TEST (DeviceCharset, EveryByteOutsideTheSetDecodesAsReplacement)
{
    const auto kept = keptSet();
    std::string allBytes;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b <= 0xFF; ++b)
        allBytes.push_back ((char) b);

    const auto text = fromDeviceCharset (allBytes);
    ASSERT_EQ (text.length(), 256);
    for (int b = 0; b <= 0xFF; ++b)
        EXPECT_EQ ((uint32_t) text[b], kept.count (b) ? (uint32_t) b : (uint32_t) '?') << b;
}

TEST (DeviceCharset, TypicalNames)
{
    struct Case
    {
        const char* utf8;
        std::string device;
    };
    // The literals are split after \x93 and \x94 because a following b or c would be read as
    // another hex digit of the escape.
    const Case cases[] {
        { "", "" },
        { "Kick: 01", "Kick? 01" },
        { "\xc3\x84rger", "\xc4rger" },
        { "a\xe2\x80\x93"
          "b\xe2\x80\x94"
          "c\xe2\x81\x93",
          "a-b-c~" },
        { "\xe2\x82\xac \xc3\xbf \xc3\xa9", "? ? ?" },
        { "/Samples/Bass ~1.wav", "/Samples/Bass ~1.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.utf8);
        EXPECT_EQ (toDeviceCharset (juce::String (juce::CharPointer_UTF8 (c.utf8))), c.device);
    }

    EXPECT_EQ (fromDeviceCharset (std::string ("a:b")), juce::String ("a?b"));
    EXPECT_EQ (fromDeviceCharset (std::string ("\xc4", 1)), juce::String (juce::CharPointer_UTF8 ("\xc3\x84")));
    // The explicit length keeps the zero byte in the string; it must decode as '?' and not end the
    // text.
    EXPECT_EQ (fromDeviceCharset (std::string ("ab\0cd", 5)), juce::String ("ab?cd"));
    EXPECT_EQ (fromDeviceCharset (std::string()), juce::String());
}

TEST (DeviceCharset, ConvertersOnManyThreadsBuildTheirMapsOnce)
{
    // The euro sign is outside the set, so the threads exercise the replacement path too. It comes
    // back as '?', which is why expectedText and not text is the reference for decoding.
    const auto text = keptText() + juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac"));
    const auto expected = toDeviceCharset (text);
    const auto expectedText = fromDeviceCharset (expected);

    // The capture starts after the reference conversions, so that nothing they log is counted
    // below.
    ferrin::testing::ScopedLogCapture log;
    DeviceCharsetConverter converter;

    std::atomic<bool> go { false };
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&] {
            // The threads spin until all eight exist, so that their first conversions overlap and
            // compete to build the maps.
            while (! go.load())
                std::this_thread::yield();
            for (int i = 0; i < 50; ++i)
            {
                if (converter.toDevice (text) != expected || converter.fromDevice (expected) != expectedText)
                    ++mismatches;
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (log.count (buildLine), 1);
    EXPECT_TRUE (log.contains (spdlog::level::info, buildLine));
}

TEST (DeviceCharset, ADevicesOwnTextIsMadeValid)
{
    const auto replacement = juce::String::charToString (0xfffd);
    // The bytes C0 80 are no valid UTF-8, and each of the two becomes its own replacement
    // character. The valid dash in the next check must pass unchanged, and trailing zero bytes
    // must vanish.
    EXPECT_EQ (deviceText (std::string ("OS 1.2\xc0\x80 beta, and a tail long enough to show")),
               "OS 1.2" + replacement + replacement + " beta, and a tail long enough to show");
    EXPECT_EQ (deviceText ("Disk full \xe2\x80\x94 free some space"), juce::String::fromUTF8 ("Disk full \xe2\x80\x94 free some space"));
    EXPECT_EQ (deviceText (std::string ("Refused\0\0\0", 10)), "Refused");
}
