/*
 * Holds a selection in one of two forms: a folder with names, or ready-made files. Each assign
 * fills one form and empties the other, and the readers take the names form whenever names is not
 * empty. getFirst and getLast build one file and leave the names alone; getFiles converts the lot
 * once.
 */
#include "explorers/chosen_files.h"

#include "base/thread_checks.h"

void ChosenFiles::assign (const juce::File& newFolder, std::vector<juce::String> newNames)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    folder = newFolder;
    names = std::move (newNames);
    files.clear();
}

void ChosenFiles::assign (juce::Array<juce::File> newFiles)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    names.clear();
    files = std::move (newFiles);
}

juce::File ChosenFiles::fileIn (const juce::File& folder, const juce::String& name)
{
    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

juce::File ChosenFiles::getFirst() const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return names.empty() ? files.getFirst() : fileIn (folder, names.front());
}

juce::File ChosenFiles::getLast() const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return names.empty() ? files.getLast() : fileIn (folder, names.back());
}

const juce::Array<juce::File>& ChosenFiles::getFiles() const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! names.empty())
    {
        const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
        files.clearQuick();
        files.ensureStorageAllocated (static_cast<int> (names.size()));
        for (const auto& name : names)
            files.add (juce::File::createFileWithoutCheckingPath (prefix + name));
        // Empties names and frees its storage, which clear() would keep. Later calls then return
        // the files already made.
        std::vector<juce::String>().swap (names);
    }
    return files;
}
