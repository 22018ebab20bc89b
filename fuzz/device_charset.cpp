// Arbitrary bytes as names from a device, and as text the program sends to one: every byte decodes to
// text that can be cut, and the round trip gives back the device's bytes with what devices cannot
// hold as '?'.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8_text.h"
#include "device_api/device_charset.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);

    // Device to program and back: the bytes a device may hold come back as they were.
    const auto text = fromDeviceCharset (bytes);
    if (! holdsValidText (text) || text.length() != static_cast<int> (bytes.size()))
        __builtin_trap();
    const auto back = toDeviceCharset (text);
    if (back.size() != bytes.size())
        __builtin_trap();
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto byte = static_cast<uint8_t> (bytes[i]);
        const auto expected = isDeviceCharacter (byte) ? byte : static_cast<uint8_t> ('?');
        if (static_cast<uint8_t> (back[i]) != expected)
            __builtin_trap();
    }

    // Program to device and back: a second trip changes nothing more.
    const auto typed = validText (bytes);
    const auto once = toDeviceCharset (typed);
    for (const auto c : once)
        if (! isDeviceCharacter (static_cast<uint8_t> (c)) && c != '?')
            __builtin_trap();
    if (toDeviceCharset (fromDeviceCharset (once)) != once)
        __builtin_trap();

    // A device's own UTF-8 text.
    if (! holdsValidText (deviceText (bytes)))
        __builtin_trap();
    return 0;
}
