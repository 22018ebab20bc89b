/*
 * Makes device names usable as computer path parts and resolves them below a folder. The naming
 * functions clean the text, and the file functions take text that has already been through them.
 */
#include "jobs/local_file_names.h"

juce::String localNameFromDevice (const juce::String& deviceName)
{
    // Dots alone are caught at every length, so "..." gives "___", while ".a" goes on to the loop
    // and stays as it is.
    if (deviceName.isNotEmpty() && deviceName.containsOnly ("."))
        return juce::String::repeatedString ("_", deviceName.length());

    juce::String name;
    name.preallocateBytes (deviceName.getNumBytesAsUTF8());
    for (auto c : deviceName)
        name << (c == '/' || c == '\\' || c < 0x20 || c == 0x7F ? juce::juce_wchar ('_') : c);
    return name;
}

juce::String localRelativePathFromDevice (const juce::String& devicePath)
{
    juce::StringArray parts;
    parts.addTokens (devicePath, "/", {});
    parts.removeEmptyStrings (false);
    for (auto& part : parts)
        part = localNameFromDevice (part);
    return parts.joinIntoString ("/");
}

// "./" keeps getChildFile relative whatever the path starts with; it drops the "./" itself.
juce::File literalChildFile (const juce::File& folder, const juce::String& relativePath)
{
    return relativePath.isEmpty() ? folder : folder.getChildFile ("./" + relativePath);
}

juce::File nonexistentFileIn (const juce::File& folder, const juce::String& name, const juce::String& suffix, bool putNumbersInBrackets)
{
    // The "./" has the same purpose as in literalChildFile: a leading "~" in the name stays
    // literal.
    return folder.getNonexistentChildFile ("./" + name, suffix, putNumbersInBrackets);
}
