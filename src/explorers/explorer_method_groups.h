#pragma once

#include <juce_core/juce_core.h>

// The remote methods a device needs for each of its storages to be explored: group 0 the sample file
// system, group 1 the raw file system, group 2 the data store. A device that offers every method of
// one group can be chosen on the explore page.
namespace ExplorerMethodGroups
{
inline const juce::StringArray& sampleFileSystem()
{
    static const juce::StringArray methods { "fsWriteFile", "fsDeleteDir", "fsDeleteFile", "fsRenameFile",
                                             "fsGetFileInfoFromPath", "fsGetFileInfoFromHashAndSize", "fsOpenFileReader",
                                             "fsCloseFileReader", "fsReadFile", "fsOpenFileWriter", "fsCloseFileWriter",
                                             "fsCreateDir", "fsReadDir" };
    return methods;
}

inline const juce::StringArray& rawFileSystem()
{
    static const juce::StringArray methods { "fsRawWriteFile", "fsRawDeleteDir", "fsRawDeleteFile",
                                             "fsRawRenameFile", "fsRawGetFileInfoFromPath", "fsRawGetFileInfoFromHashAndSize",
                                             "fsRawOpenFileReader", "fsRawCloseFileReader", "fsRawReadFile",
                                             "fsRawOpenFileWriter", "fsRawCloseFileWriter", "fsRawCreateDir",
                                             "fsRawReadDir" };
    return methods;
}

inline const juce::StringArray& dataStore()
{
    static const juce::StringArray methods { "dataList", "dataReadOpen", "dataWriteOpen" };
    return methods;
}
} // namespace ExplorerMethodGroups
