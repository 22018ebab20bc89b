#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

// Folders of the computer, read with the file system's own bytes. Linux allows any bytes but '/'
// and NUL in a name, and JUCE's directory iterator turns a name that is not valid UTF-8 (such as
// one holding the overlong zero C0 80) into a juce::String that is measured short and copied long,
// so that it or any cut of it writes past its block. Every listing of a computer folder goes
// through here: such a name can be shown (its malformed bytes as U+FFFD) but never becomes a
// juce::File.

struct ComputerFolderEntry
{
    juce::String name; // valid text, whatever the file system holds
    juce::File file;   // juce::File() when the name is not valid UTF-8
    bool isDirectory = false;
    bool isHidden = false;
    bool isReadOnly = false;
    juce::int64 size = 0;
    juce::Time modified, created;

    bool isRepresentable() const { return file != juce::File(); }
};

// The entries of one folder in the order the file system gives them, without names made only of
// dots (as JUCE lists); empty when the folder cannot be read. Folders are told by the entry a
// symbolic link leads to, as JUCE does.
std::vector<ComputerFolderEntry> listComputerFolder (const juce::File& folder);

// The same, telling a folder that holds nothing from one that could not be read: `unreadable` is
// then the file system's cause (such as "Permission denied"), and empty when the folder was read.
std::vector<ComputerFolderEntry> listComputerFolder (const juce::File& folder, juce::String& unreadable);

// What a user is told of a folder the file system would not list: its path and the cause.
juce::String unreadableFolderText (const juce::File& folder, const juce::String& cause);

// The same listing an entry at a time, for a reader that takes a large folder in slices. Nothing
// is read when the folder cannot be opened.
class ComputerFolderReader
{
public:
    explicit ComputerFolderReader (const juce::File& folder);
    ~ComputerFolderReader();
    ComputerFolderReader (const ComputerFolderReader&) = delete;
    ComputerFolderReader& operator= (const ComputerFolderReader&) = delete;

    // The next entry; false once the folder has been read.
    bool next (ComputerFolderEntry& entry);

private:
    struct OpenFolder;
    std::unique_ptr<OpenFolder> open;
};

struct ComputerFilesFound
{
    juce::Array<juce::File> files;
    // The entries that would have been found, or walked into, but whose names are not valid UTF-8:
    // their full paths as shown.
    juce::StringArray unrepresentable;
    // The folders that were to be walked (the first one too) but could not be read, each with the
    // file system's cause: nothing found below them means nothing about what they hold.
    std::vector<std::pair<juce::File, juce::String>> unreadableFolders;
    // The links to folders that were not walked into, as the walk was asked.
    juce::Array<juce::File> folderLinksNotFollowed;

    // How many entries were left out, whatever the reason.
    int leftOutCount() const { return unrepresentable.size() + static_cast<int> (unreadableFolders.size()) + folderLinksNotFollowed.size(); }
};

// One entry a walk left out, as the user is told of it: its path as shown, whether it is a folder (or
// a link to one), and why.
struct ComputerEntryLeftOut
{
    juce::String shownPath;
    bool isFolder = false;
    juce::String why;
};
std::vector<ComputerEntryLeftOut> entriesLeftOut (const ComputerFilesFound& found);

// The wildcards of a pattern such as "*.wav;*.aif" (separated by ";" or ",").
juce::StringArray splitWildcards (const juce::String& pattern);

// Whether a name matches one of the wildcards, whatever the case of either: devices, samplers and
// FAT volumes write "KICK.WAV", and a file is the same kind of file in any case (JUCE matches
// case-sensitively on Linux).
bool matchesFileKind (const juce::String& name, const juce::StringArray& wildcards);

// What juce::File::findChildFiles finds (`whatToFind` of juce::File::TypesOfFileToFind; the
// wildcard ";"-separated, matched by matchesFileKind), in the same order: a folder
// before what it holds. Entries whose names are not valid UTF-8 are reported, never walked into;
// so are folders that cannot be read and links to folders that are not followed.
// `shouldStop`, when given, is asked before each entry: once it says yes the walk ends, finding
// nothing.
ComputerFilesFound findComputerFiles (const juce::File& folder, int whatToFind, bool searchRecursively,
                                      const juce::String& wildcard = "*",
                                      juce::File::FollowSymlinks followSymlinks = juce::File::FollowSymlinks::yes,
                                      const std::function<bool()>& shouldStop = {});

// One error line per path (as shown) left out because its name is not valid UTF-8.
void logUnrepresentable (const juce::StringArray& shownPaths);
