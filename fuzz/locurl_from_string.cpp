// Arbitrary text into Locurl::fromString, and arbitrary device places through the string form.
//
// The first byte picks the mode. Mode 0 makes a device place from the input (four bytes of device
// index, then the path and the name split at the first zero byte) and checks that fromString of
// its toDeviceUrl gives back the index, path and name. Mode 1 reads the rest after "am://dev",
// mode 2 reads it as it is (device form, web address or computer path); both then use every
// accessor of the result. Mode 3 hands the raw bytes to the parser as JUCE makes a string of a file
// name (String::fromUTF8 with its size, overlong forms kept): the parser must be safe for any
// juce::String, not only for text that came through validText.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/utf8_text.h"
#include "jobs/locurl.h"

namespace
{
juce::String textOf (const uint8_t* data, size_t size)
{
    juce::String text;
    // NULs end a text; the rest of the bytes go on after them.
    for (size_t start = 0; start < size;)
    {
        const auto* zero = static_cast<const uint8_t*> (std::memchr (data + start, 0, size - start));
        const auto end = zero == nullptr ? size : static_cast<size_t> (zero - data);
        text += validText (reinterpret_cast<const char*> (data + start), end - start);
        start = end + 1;
    }
    return text;
}

void check (bool condition, const char* what, const Locurl& place)
{
    if (condition)
        return;
    std::fprintf (stderr, "%s: %s\n", what, place.toDeviceUrl().toRawUTF8());
    std::abort();
}

void roundTrip (const uint8_t* data, size_t size)
{
    int location = 0;
    const size_t indexBytes = std::min<size_t> (size, sizeof (location));
    std::memcpy (&location, data, indexBytes);
    data += indexBytes;
    size -= indexBytes;

    const auto* zero = static_cast<const uint8_t*> (std::memchr (data, 0, size));
    const size_t pathSize = zero == nullptr ? size : static_cast<size_t> (zero - data);
    const auto path = textOf (data, pathSize);
    const auto name = zero == nullptr ? juce::String() : textOf (zero + 1, size - pathSize - 1);

    const Locurl place (location, path, name, false, 0);
    const auto back = Locurl::fromString (place.toDeviceUrl());
    check (back.location == location, "location", place);
    check (back.path == path, "path", place);
    check (back.name == name, "name", place);
    check (back.isDirectory == name.isEmpty(), "isDirectory", place);
}

void readText (const juce::String& text)
{
    const auto place = Locurl::fromString (text);
    (void) place.toString();
    (void) place.getFullPath();
    (void) place.getSeparator();
    (void) place.getSize();
    const auto again = Locurl::fromString (place.toDeviceUrl());
    check (again.location == place.location && again.path == place.path && again.name == place.name, "reread", place);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 0)
        roundTrip (data, size);
    else if (mode == 1)
        readText ("am://dev" + textOf (data, size));
    else if (mode == 2)
        readText (textOf (data, size));
    else
        readText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)));
    return 0;
}
