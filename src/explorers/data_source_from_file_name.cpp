/*
 * Sorts a file name into a data source by how its extension ends; anything unmatched, or without
 * an extension, falls through to 1.
 */
#include "explorers/data_source_from_file_name.h"

juce::String extensionWithDot (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto separator = fileName.lastIndexOfChar (juce::File::getSeparatorChar());
    if (dot < 0 || dot < separator)
        return {};
    return fileName.substring (dot);
}

int dataSourceFromFileName (const juce::String& fileName)
{
    // Case-sensitive on purpose: the device writes its extensions in lower case.
    const auto extension = extensionWithDot (fileName);
    if (extension.endsWith ("snd"))
        return 4;
    if (extension.endsWith ("prj"))
        return 3;
    // "kick.fnpst" has "fn" right after the dot and gives 5; "kick.pst" has "ps" there and gives
    // 2.
    if (extension.endsWith ("pst"))
        return extension.substring (1, 3) == "fn" ? 5 : 2;
    return 1;
}
