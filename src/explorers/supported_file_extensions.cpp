/*
 * Collects the extensions of JUCE's basic audio formats, drops the excluded ones and adds ".zip".
 * getSupportedFileExtensions gathers one list per format, and mergeSupportedFileExtensions filters
 * and joins them without touching the format manager.
 */
#include "explorers/supported_file_extensions.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Extensions that a basic format may report but that the devices cannot take.
const char* const excludedExtensions[] = { ".mov", ".xhe", ".ac3", ".loas", ".qt", ".3gp", ".latm", ".au",
                                           ".ec3", ".caf", ".sd2", ".snd", ".amr", ".adts", ".3g2", ".aac",
                                           ".bwf", ".w64", ".mp2", ".m4r", ".mpeg", ".aifc", ".m4b", ".mpf" };

bool isExcluded (const juce::String& extension)
{
    for (auto* excluded : excludedExtensions)
        if (extension == excluded)
            return true;
    return false;
}
} // namespace

juce::StringArray mergeSupportedFileExtensions (const std::vector<juce::StringArray>& extensionsPerFormat)
{
    juce::StringArray result;
    for (auto& extensions : extensionsPerFormat)
        for (auto& extension : extensions)
            if (! isExcluded (extension) && ! result.contains (extension, false))
                result.add (extension);

    // A ".zip" that a format already reported keeps its earlier place instead of being added
    // twice.
    if (! result.contains (".zip", false))
        result.add (".zip");
    return result;
}

juce::StringArray getSupportedFileExtensions()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<juce::StringArray> extensionsPerFormat;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        extensionsPerFormat.push_back (formats.getKnownFormat (i)->getFileExtensions());
    return mergeSupportedFileExtensions (extensionsPerFormat);
}
