/*
 * Cuts device paths at their last slash or dot and adds or drops a final slash, working on the
 * text alone.
 */
#include "state/path_strings.h"

juce::String getFileNameFromPath (juce::String path)
{
    const auto slash = path.lastIndexOfChar ('/');
    // A path that ends in a slash gives an empty name: nothing follows the last slash of "/a/b/".
    return slash < 0 ? path : path.substring (slash + 1);
}

juce::String getLowerCaseExtension (const juce::String& path)
{
    // A leading dot marks a hidden name, not an extension.
    const auto dot = path.lastIndexOfChar ('.');
    // The dot stays in the result: "Kick.WAV" gives ".wav".
    return dot <= 0 ? juce::String() : path.substring (dot).toLowerCase();
}

juce::String removeExtension (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    return dot < 0 ? path : path.substring (0, dot);
}

juce::String ensureTrailingSlash (const juce::String& path)
{
    // Empty text has no last character, so it becomes "/".
    return path.getLastCharacter() == '/' ? path : path + "/";
}

juce::String removeTrailingSlash (const juce::String& path)
{
    return path.length() > 1 && path.getLastCharacter() == '/' ? path.dropLastCharacters (1) : path;
}
