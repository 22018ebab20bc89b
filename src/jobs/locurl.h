#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

// Names of the values of Locurl::location; any other value is the index under which the device
// registry knows a connected device.
struct LocurlLocation
{
    enum : int
    {
        none = 0,    // no place: the destination of kinds that have none
        computer = 1 // the computer's file system, also web addresses
    };
};

// One place a job reads from or writes to: a computer file or folder, a web address, or a file,
// folder or data slot on a connected device. A small value, copied freely.
//
// The one-line string form is the computer's full path, or for a device place
//     am://dev<location>@<path>:<name>
// where a part holding a space is put in double quotes. A part holding ":" or a double quote is
// put in double quotes too, with each of its own double quotes doubled, so that the form reads
// back as the same place (a name read back wrongly would make a delete hit another file).
struct Locurl
{
    Locurl() = default;
    Locurl (int location, juce::String path, juce::String name, bool isDirectory, uint64_t size);

    static Locurl fromFile (const juce::File& file);
    // The inverse of toString(); text that is neither a device form nor a web address is taken as
    // a computer path.
    static Locurl fromString (const juce::String& text);

    bool isComputer() const { return location == LocurlLocation::computer; }
    juce::String getSeparator() const;
    juce::String getFullPath() const;
    // A computer file's size is read from the file system on every call; a device place gives the
    // size it was made with, however stale.
    uint64_t getSize() const;
    juce::String toString() const;
    juce::String toDeviceUrl() const;
    // The device folder for this computer place's folder rebuilt under `destinationPath`: the
    // path without its first length-of-`sourceRoot` characters, split at the computer's
    // separator, each non-empty part followed by "/" (/samples/Kit/Sub/).
    juce::String rebaseFolder (const juce::String& sourceRoot, const juce::String& destinationPath) const;

    int location = LocurlLocation::none;
    juce::String path;
    juce::String name;
    bool valid = false;
    bool isDirectory = false;
    uint64_t size = 0;
};

// The computer file a path names. A relative path is taken from the working directory, as
// juce::File would take it, without juce::File's debug assertion; an empty path gives juce::File().
juce::File computerFileFromPath (const juce::String& path);
