/*
 * Turns names and paths listed by a device into names a computer folder can hold, replacing
 * characters one for one, so only an empty name changes length.
 */
#include "jobs/local_file_name.h"

juce::String localNameFromDevice (const juce::String& deviceName)
{
    juce::String name;
    name.preallocateBytes (deviceName.getNumBytesAsUTF8());
    for (auto c : deviceName)
        name << ((c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? juce::juce_wchar ('_') : c);

    if (name.isEmpty() || name == "." || name == "..")
        return juce::String::repeatedString ("_", juce::jmax (1, name.length()));
    return name;
}

juce::String localRelativePathFromDevice (const juce::String& devicePath)
{
    juce::StringArray parts;
    parts.addTokens (devicePath, "/", {});
    // Empty parts go first, since the call below would turn each into "_": "/a//b" gives "a/b".
    parts.removeEmptyStrings (false);
    for (auto& part : parts)
        part = localNameFromDevice (part);
    return parts.joinIntoString ("/");
}
