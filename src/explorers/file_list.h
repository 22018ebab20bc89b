#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <vector>

// The files of a drag between the explorers, or of paths dropped by the operating system: the parsed
// form of the drag description (a "FILELIST" tree with a "META" node and one "FILE" node per row),
// so that every drop target handles both through one code path. No state.
struct FileList
{
    struct Entry
    {
        juce::String location; // folder holding the entry: a device folder or the computer parent folder
        juce::String name;
        juce::int64 size = 0;
        juce::String hash; // decimal text for device entries; empty for computer entries
        bool isDirectory = false;
        juce::String path; // full computer path; empty for device entries

        // A "FILE" node: with "location" a device entry, otherwise a computer entry read from its
        // (quoted) "path" and completed from the file system.
        static Entry fromValueTree (const juce::ValueTree& node);
        static Entry fromFile (const juce::File& file);
    };

    // One row of a device file table as its drag description carries it.
    struct DeviceRow
    {
        int machine = 0;
        juce::String location;
        juce::String name;
        juce::uint32 size = 0;
        juce::uint32 hash = 0;
        bool isDirectory = false;
    };

    std::vector<Entry> files;
    int targetMachine = 0; // the dragging table's machine; 0 for dropped paths
    juce::String cwd;      // the dragging table's folder; empty for dropped paths

    // Takes the tree by value: its "META" child is removed from this copy, every other child is an entry.
    static FileList fromValueTree (juce::ValueTree tree);
    static FileList fromFiles (const juce::StringArray& paths);

    // Folders are replaced by the files inside them, at any depth, that match the wildcard pattern
    // ("*.wav;*.aif") whatever their case, without following a symbolic link into a folder; other
    // entries stay when their extension is empty or occurs in the pattern. A list holding a folder is
    // walked, never on the message thread; one without may be filtered there. Once `shouldStop`
    // says yes the result is incomplete.
    static FileList expandAndFilter (const FileList& list, const juce::String& pattern, const std::function<bool()>& shouldStop = {});

    // The full paths of the entries that exist on disk, in order.
    static std::vector<juce::String> existingPaths (const FileList& list);

    // The drag descriptions of the two writers, as the XML text a drag carries.
    static juce::String describeDeviceRows (int targetMachine, const juce::String& cwd, const std::vector<DeviceRow>& rows);
    static juce::String describeComputerFiles (const juce::File& folder, const juce::Array<juce::File>& files);
};
