/*
 * Converts between JUCE strings and the single-byte text a device uses. buildCharsetMaps fills a
 * decoding table and an encoding map, which a converter builds once and then only looks up; both
 * directions also pass each byte through isDeviceCharacter and substitute what it refuses. The
 * free functions share one static converter, except deviceText, whose input is UTF-8 already.
 */
#include "device_api/device_charset.h"

#include "base/log.h"
#include "base/utf8_text.h"

namespace
{
// Shared by the five bytes that have no character. They all write the same encoding key, so the
// last one, 0x9D, stays in the map; isDeviceCharacter refuses it, and the text gets '?'.
constexpr juce::juce_wchar undefinedInWindows1252 = 0x0007;

// Windows-1252 code points of the bytes 0x80 to 0x9F.
constexpr std::array<juce::juce_wchar, 32> windows1252HighControls {
    0x20AC, undefinedInWindows1252, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, undefinedInWindows1252, 0x017D, undefinedInWindows1252,
    undefinedInWindows1252, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, undefinedInWindows1252, 0x017E, 0x0178
};

// isDeviceCharacter refuses this byte as well, so it is put in directly and not tested again.
constexpr uint8_t replacement = '?';
} // namespace

bool isDeviceCharacter (uint8_t byte) noexcept
{
    if (byte >= 32 && byte <= 126)
    {
        switch (byte)
        {
            case '"':
            case '*':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                return false;
            default:
                return true;
        }
    }

    switch (byte)
    {
        case 196:
        case 197:
        case 198:
        case 199: // Ä Å Æ Ç
        case 209:
        case 214:
        case 216: // Ñ Ö Ø
        case 220:
        case 223: // Ü ß
        case 228:
        case 229:
        case 230:
        case 231: // ä å æ ç
        case 241:
        case 246:
        case 248:
        case 252: // ñ ö ø ü
            return true;
        default:
            return false;
    }
}

CharsetMaps buildCharsetMaps()
{
    ferrin::log::info ("Building character encoding conversion maps");

    CharsetMaps maps;
    // Ends at 254, the last index of the table, so code point 255 gets no encoding and turns into
    // '?'.
    for (int byte = 0; byte < (int) maps.decoding.size(); ++byte)
    {
        const auto codePoint = (byte >= 0x80 && byte <= 0x9F) ? windows1252HighControls[(size_t) (byte - 0x80)]
                                                              : (juce::juce_wchar) byte;
        maps.decoding[(size_t) byte] = codePoint;
        maps.encoding[codePoint] = (uint8_t) byte;
    }

    // Has to follow the loop, which mapped 0x2013 and 0x2014 to the bytes 0x96 and 0x97. Those are
    // refused by isDeviceCharacter, so without this overwrite both dashes would become '?'.
    for (juce::juce_wchar dash : { 0x2012, 0x2013, 0x2014, 0x2015 })
        maps.encoding[dash] = '-';
    maps.encoding[0x2053] = '~';
    return maps;
}

const CharsetMaps& DeviceCharsetConverter::maps()
{
    std::call_once (built, [this] { charsetMaps = buildCharsetMaps(); });
    return charsetMaps;
}

std::string DeviceCharsetConverter::toDevice (const juce::String& text)
{
    const auto& encoding = maps().encoding;

    std::string bytes;
    bytes.reserve ((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto found = encoding.find (p.getAndAdvance());
        const auto byte = found == encoding.end() ? replacement : found->second;
        // A character can be lost in two ways: it has no byte at all, or its byte is refused, as
        // with the euro sign, which maps to 0x80.
        bytes.push_back ((char) (isDeviceCharacter (byte) ? byte : replacement));
    }
    return bytes;
}

juce::String DeviceCharsetConverter::fromDevice (const std::string& bytes)
{
    const auto& decoding = maps().decoding;

    std::basic_string<juce::juce_wchar> codePoints;
    codePoints.reserve (bytes.size());
    for (auto c : bytes)
    {
        const auto byte = (uint8_t) c;
        // The test before the lookup keeps byte 255 from indexing past the table. It also turns a
        // zero byte into '?', which would otherwise end the null-terminated string below too
        // early.
        codePoints.push_back (decoding[isDeviceCharacter (byte) ? byte : replacement]);
    }
    return juce::String (juce::CharPointer_UTF32 (codePoints.c_str()));
}

namespace
{
DeviceCharsetConverter& processConverter()
{
    static DeviceCharsetConverter converter;
    return converter;
}
} // namespace

std::string toDeviceCharset (const juce::String& text)
{
    return processConverter().toDevice (text);
}

juce::String fromDeviceCharset (const std::string& bytes)
{
    return processConverter().fromDevice (bytes);
}

juce::String deviceText (const std::string& bytes)
{
    return validText (bytes);
}
