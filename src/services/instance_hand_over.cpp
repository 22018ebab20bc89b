#include "services/instance_hand_over.h"

namespace
{
// Well-formed UTF-8 only (no overlong forms, surrogates or truncated sequences): JUCE's own check lets
// some malformed sequences through, and its strings then read past their end.
bool isWellFormedUtf8 (const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = text[i];
        size_t extra = 0;
        uint32_t minimum = 0, value = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if ((lead & 0xe0) == 0xc0)
            extra = 1, minimum = 0x80, value = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, minimum = 0x800, value = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, minimum = 0x10000, value = lead & 0x07u;
        else
            return false;
        if (i + extra >= size)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (text[i + k] & 0x3fu);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace

namespace HandOver
{
std::vector<uint8_t> encode (const juce::String& commandLine)
{
    const auto text = commandLine.toStdString();
    const auto length = static_cast<uint32_t> (text.size());
    std::vector<uint8_t> bytes;
    bytes.reserve (headerBytes + text.size());
    for (const int shift : { 24, 16, 8, 0 })
        bytes.push_back (static_cast<uint8_t> (length >> shift));
    for (const auto c : text)
        bytes.push_back (static_cast<uint8_t> (c));
    return bytes;
}

uint32_t declaredLength (const uint8_t* header)
{
    return (static_cast<uint32_t> (header[0]) << 24) | (static_cast<uint32_t> (header[1]) << 16)
        | (static_cast<uint32_t> (header[2]) << 8) | static_cast<uint32_t> (header[3]);
}

std::optional<juce::String> decode (const uint8_t* data, size_t size)
{
    if (data == nullptr || size < headerBytes)
        return std::nullopt;

    const auto length = declaredLength (data);
    if (length > maxTextBytes || length != size - headerBytes)
        return std::nullopt;

    const auto* text = reinterpret_cast<const char*> (data + headerBytes);
    if (std::memchr (text, 0, length) != nullptr)
        return std::nullopt;
    if (! isWellFormedUtf8 (data + headerBytes, length))
        return std::nullopt;

    return juce::String::fromUTF8 (text, static_cast<int> (length));
}
} // namespace HandOver

juce::String commandLineFromArguments (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return {};
    return "\"" + arguments.joinIntoString (" ") + "\"";
}

juce::String unquoteCommandLine (const juce::String& commandLine)
{
    if (! commandLine.startsWithChar ('"') && ! commandLine.startsWithChar ('\''))
        return commandLine;

    auto text = commandLine.substring (1);
    if (text.endsWithChar ('"') || text.endsWithChar ('\''))
        text = text.dropLastCharacters (1);
    return text;
}
