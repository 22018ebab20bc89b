/*
 * Makes device text fit for file names one name at a time: a path is split at its slashes, each
 * part goes through the single-name routine, and the parts are joined again.
 */
#include "jobs/device_names_on_disk.h"

juce::String deviceNameOnDisk (const juce::String& name)
{
    if (name.isNotEmpty() && name.containsOnly ("."))
        return juce::String::repeatedString ("_", name.length());

    juce::String safe;
    safe.preallocateBytes (name.getNumBytesAsUTF8());
    for (auto c : name)
        safe << (c == '/' || c == '\\' || c < 0x20 || c == 0x7f ? juce::juce_wchar ('_') : c);
    return safe;
}

juce::String devicePathOnDisk (const juce::String& devicePath)
{
    juce::StringArray parts;
    parts.addTokens (devicePath, "/", {});
    // Dropping the empty parts also removes a leading slash, which is what makes the result
    // relative.
    parts.removeEmptyStrings (false);
    for (auto& part : parts)
        part = deviceNameOnDisk (part);
    return parts.joinIntoString ("/");
}
