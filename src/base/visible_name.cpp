/*
 * Copies a name character by character, swapping control characters for typed escapes and, only
 * when the whole name is spaces, the spaces for open boxes.
 */
#include "base/visible_name.h"

namespace
{
juce::String escapeOf (juce::juce_wchar c)
{
    switch (c)
    {
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        // Upper-casing touches the digits alone, so 0x1b becomes \x1B with a small x.
        default: return "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
}
} // namespace

juce::String visibleName (const juce::String& name)
{
    constexpr juce::juce_wchar openBox = 0x2423;

    const auto onlySpaces = name.isNotEmpty() && name.containsOnly (" ");
    juce::String shown;
    shown.preallocateBytes (name.getNumBytesAsUTF8() + 8);
    for (auto c : name)
    {
        if (c < 0x20 || c == 0x7f)
            shown += escapeOf (c);
        else if (c == ' ' && onlySpaces)
            shown += openBox;
        else
            shown += c;
    }
    return shown;
}
