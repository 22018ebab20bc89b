#pragma once

#include <functional>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Folders the program takes from its environment. JUCE reads HOME and TMPDIR as UTF-8 without a
// check: bytes that are not UTF-8 turn into another path, one that is not the user's folder, and the
// settings, the log and the crash reports would go there (or, where it cannot be made, nowhere and
// without a word). These are checked once at the start, before any thread runs.
namespace EnvironmentFolders
{
// The folder a variable names, when its value is an absolute path in well-formed UTF-8; nothing for
// an unset, empty, relative or undecodable value.
std::optional<juce::File> folderNamedBy (const char* value);

// Where the home folder comes from.
struct HomeChoice
{
    enum class Source
    {
        variable, // HOME as it is
        account,  // the account's home folder from the user database
        none      // neither can be used: the program must not start
    };

    Source source = Source::none;
    std::string path;  // the bytes of the chosen folder (empty for none)
    juce::String line; // for account: the warning for the log; for none: the refusal
};

// HOME when it names a usable folder, else the account's home folder (which names the same folder on
// a normal system, and which shells and JUCE use when HOME is unset), else none. A HOME that was set
// but not used is worth a warning: the settings then live somewhere the user did not point at.
HomeChoice chooseHome (const char* home, const std::optional<std::string>& accountHome);

// The home folder of the user database's entry for this process's user, as bytes.
std::optional<std::string> homeOfAccount();

struct Settled
{
    juce::StringArray warnings; // one line for each variable that was replaced or ignored
    juce::String refusal;       // not empty: there is no home folder this program can use
};

// Makes the process's HOME and TMPDIR usable for JUCE: HOME becomes the account's home folder when it
// is unusable, and a TMPDIR that is not a folder where a file can be made is removed (JUCE then uses
// /tmp). Says which of the folder
// variables that the program reads were not used. Changes the environment: call it before any other
// thread runs.
Settled settle (const std::function<std::optional<std::string>()>& accountHome = homeOfAccount);

// The user's cache folder: $XDG_CACHE_HOME when usable as a path, else ~/.cache.
juce::File userCacheFolder();

// Whether the program can keep its files in a folder that its environment names. A variable may name
// a folder that is gone (a runtime folder removed at the last logout while a session keeps the
// variable), one of another user (after su), or one that cannot be written: taken as it is, the
// single-instance guard, the temporary files or the settings fail there, often without a word.
//
// A folder is usable when it is a folder (an absolute path), owned by this user, writable by nobody
// else, and a file can be made in it. Each function is empty when the folder is usable and otherwise
// says why not, naming the folder.
juce::String problemWithOwnFolder (const juce::File& folder);

// The same for a folder of this program's own: made (mode 0700) when it is missing, refused when it
// is a symbolic link, and closed to other users when it was open.
juce::String problemWithPrivateFolder (const juce::File& folder);

// For a folder that everyone shares and nobody owns alone (the system's temporary folder, root's with
// the sticky bit): only that it is a folder where a file can be made. The program's own folder in it
// then goes through problemWithPrivateFolder.
juce::String problemWithSharedFolder (const juce::File& folder);

// The program's own folder "Ferrin" in the cache folder: the cache folder made when missing and
// checked as the user's own, then "Ferrin" as a private folder.
juce::String problemWithCacheFolder (const juce::File& cacheFolder);
} // namespace EnvironmentFolders
