#pragma once

#include <juce_core/juce_core.h>

// Owns one temporary file or folder and deletes it when released. A symbolic link inside a
// temporary folder is removed itself; what it points to is left alone.
class TempFile
{
public:
    explicit TempFile (juce::File fileToOwn) : file (std::move (fileToOwn)) {}
    ~TempFile();

    const juce::File& getFile() const { return file; }

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (TempFile)
};
