#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include <juce_core/juce_core.h>

// Devices keep names and paths as one byte per character from a small repertoire; anything
// outside it travels as '?', in both directions.

// True for the byte values a device's file systems accept.
bool isDeviceCharacter (uint8_t byte) noexcept;

struct CharsetMaps
{
    // Byte value to code point; there is no entry for 255.
    std::array<juce::juce_wchar, 255> decoding {};
    // Code point to byte value, plus the dashes that devices cannot show.
    std::unordered_map<juce::juce_wchar, uint8_t> encoding;
};

CharsetMaps buildCharsetMaps();

// Builds its maps on first use (later first callers wait) and only reads them afterwards,
// so conversions need no lock.
class DeviceCharsetConverter
{
public:
    std::string toDevice (const juce::String& text);
    juce::String fromDevice (const std::string& bytes);

private:
    const CharsetMaps& maps();

    std::once_flag built;
    CharsetMaps charsetMaps;
};

// Conversions through the one process-wide converter.
std::string toDeviceCharset (const juce::String& text);
juce::String fromDeviceCharset (const std::string& bytes);

// A device's own UTF-8 text (messages, its OS version): malformed bytes become U+FFFD, so that
// nothing a device sends can make a juce::String that is measured short and copied long.
juce::String deviceText (const std::string& bytes);
