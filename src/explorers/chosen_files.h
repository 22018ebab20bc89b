#pragma once

#include <vector>

#include <juce_core/juce_core.h>

// The files the computer browser's last selection chose. A selection keeps the listing's folder and
// the names as the listing holds them (each a shared text, no copy), and makes them juce::File
// objects only when they are asked for (a copy to the clipboard, Return in the file-name box): a
// select-all of 50,000 files made 50,000 paths on the message thread, over 100 ms whenever the
// memory for them was new. Message thread only.
class ChosenFiles
{
public:
    // The names of files in `folder`, in the order chosen.
    void assign (const juce::File& folder, std::vector<juce::String> names);
    void assign (juce::Array<juce::File> files);

    bool isEmpty() const noexcept { return names.empty() && files.isEmpty(); }
    int size() const noexcept { return names.empty() ? files.size() : static_cast<int> (names.size()); }
    juce::File getFirst() const;
    juce::File getLast() const;
    const juce::Array<juce::File>& getFiles() const;

    // The file of that name in the folder: no name is read as a path of its own (getChildFile reads
    // one starting with "~" as a home folder).
    static juce::File fileIn (const juce::File& folder, const juce::String& name);

private:
    juce::File folder;
    // Either names waiting to become files, or the files.
    mutable std::vector<juce::String> names;
    mutable juce::Array<juce::File> files;
};
