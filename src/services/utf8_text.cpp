#include "services/utf8_text.h"

namespace
{
// The length of the well-formed sequence that starts at text[at], or 0 when none does.
size_t wellFormedSequenceLength (const uint8_t* text, size_t size, size_t at)
{
    const auto lead = text[at];
    size_t extra = 0;
    uint32_t minimum = 0, value = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        extra = 1, minimum = 0x80, value = lead & 0x1fu;
    else if ((lead & 0xf0) == 0xe0)
        extra = 2, minimum = 0x800, value = lead & 0x0fu;
    else if ((lead & 0xf8) == 0xf0)
        extra = 3, minimum = 0x10000, value = lead & 0x07u;
    else
        return 0;
    if (at + extra >= size)
        return 0;
    for (size_t k = 1; k <= extra; ++k)
    {
        if ((text[at + k] & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (text[at + k] & 0x3fu);
    }
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return extra + 1;
}
} // namespace

bool isWellFormedUtf8 (const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto length = wellFormedSequenceLength (text, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::optional<juce::String> stringHoldingBytes (std::string_view bytes)
{
    if (bytes.find ('\0') != std::string_view::npos)
        return std::nullopt;
    if (bytes.empty())
        return juce::String();

    // JUCE steps through its text in three ways: decoding, ++ (which skips as many bytes as the lead
    // byte announces) and -- (which skips continuation bytes). Each sequence must look the same to
    // all three and decode to a character of as many bytes again; the padding keeps ++ within the
    // copy where a lead byte announces more than follow.
    std::string padded (bytes);
    padded.append (4, '\0');
    const auto* end = padded.data() + bytes.size();
    for (juce::CharPointer_UTF8 p (padded.data()); p.getAddress() < end;)
    {
        if ((static_cast<unsigned char> (*p.getAddress()) & 0xc0) == 0x80)
            return std::nullopt; // a continuation byte without its lead, which -- would join to the one before
        auto decoded = p;
        const auto c = decoded.getAndAdvance();
        auto stepped = p;
        ++stepped;
        auto back = decoded;
        --back;
        if (c == 0 || stepped != decoded || back != p
            || static_cast<size_t> (decoded.getAddress() - p.getAddress()) != juce::CharPointer_UTF8::getBytesRequiredFor (c))
            return std::nullopt;
        p = decoded;
    }
    // The two-pointer form copies the bytes as they are.
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

std::string printableBytes (std::string_view bytes)
{
    const auto* text = reinterpret_cast<const uint8_t*> (bytes.data());
    std::string printable;
    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = wellFormedSequenceLength (text, bytes.size(), i); length > 0)
        {
            printable.append (bytes.substr (i, length));
            i += length;
            continue;
        }
        static const char* const hex = "0123456789abcdef";
        printable += { '\\', 'x', hex[text[i] >> 4], hex[text[i] & 15] };
        ++i;
    }
    return printable;
}
