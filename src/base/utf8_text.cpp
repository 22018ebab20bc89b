#include "base/utf8_text.h"

#include <cstring>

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

constexpr char replacementCharacter[] = "\xef\xbf\xbd"; // U+FFFD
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

bool isWellFormedUtf8 (std::string_view text)
{
    return isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (text.data()), text.size());
}

juce::String validText (const char* bytes, size_t size)
{
    if (bytes == nullptr)
        return {};
    if (const auto* nul = static_cast<const char*> (std::memchr (bytes, 0, size)))
        size = static_cast<size_t> (nul - bytes);

    const auto* text = reinterpret_cast<const uint8_t*> (bytes);
    if (isWellFormedUtf8 (text, size))
        return juce::String::fromUTF8 (bytes, static_cast<int> (size));

    std::string made;
    made.reserve (size + 16);
    for (size_t i = 0; i < size;)
    {
        if (const auto n = wellFormedSequenceLength (text, size, i); n > 0)
        {
            made.append (bytes + i, n);
            i += n;
        }
        else
        {
            made += replacementCharacter;
            ++i;
        }
    }
    return juce::String::fromUTF8 (made.data(), static_cast<int> (made.size()));
}

juce::String validText (std::string_view bytes)
{
    return validText (bytes.data(), bytes.size());
}

bool holdsValidText (const juce::String& text)
{
    // The raw bytes up to the terminator: what JUCE copies, whatever it measured.
    const auto* raw = text.toRawUTF8();
    return isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (raw), std::strlen (raw));
}

juce::String textSafeToCut (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const std::string_view bytes (raw, std::strlen (raw));
    // Well-formed text is always safe to cut; checking that first spares the copy that the wider
    // check makes, on a path taken once per file of a copy.
    if (isWellFormedUtf8 (bytes) || stringHoldingBytes (bytes).has_value())
        return text;
    return validText (bytes);
}

juce::String shownText (const juce::String& text)
{
    if (holdsValidText (text))
        return text;
    const auto* raw = text.toRawUTF8();
    return validText (raw, std::strlen (raw));
}

juce::String textOfFileBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size == 0)
        return {};
    const bool bigEndian = size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;
    const bool littleEndian = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
    if (! bigEndian && ! littleEndian)
    {
        if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
            bytes += 3, size -= 3;
        return validText (reinterpret_cast<const char*> (bytes), size);
    }

    // UTF-16 up to its first NUL (an odd last byte left out); a surrogate without its partner
    // becomes U+FFFD.
    const auto unitAt = [&] (size_t i) {
        const auto* p = bytes + 2 + 2 * i;
        return static_cast<uint32_t> (bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    };
    const size_t units = (size - 2) / 2;
    std::basic_string<juce::juce_wchar> codePoints;
    codePoints.reserve (units);
    for (size_t i = 0; i < units; ++i)
    {
        auto unit = unitAt (i);
        if (unit == 0)
            break;
        const bool high = unit >= 0xd800 && unit <= 0xdbff;
        if (high && i + 1 < units && unitAt (i + 1) >= 0xdc00 && unitAt (i + 1) <= 0xdfff)
            unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (++i) - 0xdc00);
        else if (unit >= 0xd800 && unit <= 0xdfff)
            unit = 0xfffd;
        codePoints.push_back (static_cast<juce::juce_wchar> (unit));
    }
    return juce::String (juce::CharPointer_UTF32 (codePoints.c_str()));
}

juce::String logExcerpt (const juce::String& text, int maxCharacters)
{
    const auto shown = shownText (text);
    if (shown.length() <= maxCharacters)
        return shown;
    return shown.substring (0, maxCharacters) + "... (" + juce::String (shown.length()) + " characters, "
        + juce::String (static_cast<juce::int64> (text.getNumBytesAsUTF8())) + " bytes)";
}
