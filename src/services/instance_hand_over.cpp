#include "services/instance_hand_over.h"

#include "services/utf8_text.h"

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
