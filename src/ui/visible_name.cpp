/*
 * Copies a name with its invisible characters replaced: a newline, 0x0a, becomes 0x2400 + 0x0a =
 * 0x240a. Delete, 0x7f, lies outside that range and has its own picture.
 */
#include "ui/visible_name.h"

juce::String visibleName (const juce::String& name)
{
    constexpr juce::juce_wchar controlPictures = 0x2400;
    constexpr juce::juce_wchar deletePicture = 0x2421;
    constexpr juce::juce_wchar openBox = 0x2423;

    // Spaces change only when the name holds nothing else: two spaces become two open boxes, while
    // "a b" keeps its space.
    const auto onlySpaces = name.isNotEmpty() && name.containsOnly (" ");
    juce::String shown;
    shown.preallocateBytes (name.getNumBytesAsUTF8() + 8);
    for (auto c : name)
    {
        if (c < 0x20)
            c += controlPictures;
        else if (c == 0x7f)
            c = deletePicture;
        else if (c == ' ' && onlySpaces)
            c = openBox;
        shown += c;
    }
    return shown;
}
