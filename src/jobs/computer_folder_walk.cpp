/*
 * Lists folders of the computer through opendir and readdir and turns each entry into valid text,
 * a juce::File where the name allows one, and its attributes. readNextEntry does this for both
 * ways in: ComputerFolderReader, which hands out one entry per call, and forEachEntry, which feeds
 * a whole folder to a visitor. The plain listing and the recursive Walk are such visitors. Walk
 * gathers the matches together with what it had to leave out, and entriesLeftOut turns the latter
 * into text for the user.
 */
#include "jobs/computer_folder_walk.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "base/utf8_text.h"

namespace
{
using DirectoryId = std::pair<dev_t, ino_t>;

struct ClosedDir
{
    void operator() (DIR* d) const { ::closedir (d); }
};

// Whole seconds, as JUCE's own listing gives them: a folder shows the same times either way.
juce::Time timeOf (const struct timespec& t)
{
    // juce::Time counts milliseconds, so the seconds are scaled and the nanoseconds dropped: 12.9
    // s becomes 12000.
    return juce::Time (static_cast<juce::int64> (t.tv_sec) * 1000);
}

bool isOnlyDots (const char* name)
{
    // strspn gives the length of the leading run of dots, so the name is all dots when the
    // terminator follows that run: "..." is left out, "..a" is kept.
    return name[std::strspn (name, ".")] == 0;
}

// One entry as listed, with what the walk needs beyond the entry itself.
struct ListedEntry
{
    ComputerFolderEntry entry;
    bool isSymbolicLink = false;
    // Device and inode of what the entry leads to, which identify a folder whatever path reaches
    // it; zeros when fstatat failed.
    DirectoryId target {};
};

// The next entry of an open folder, leaving out names made only of dots; false at its end.
bool readNextEntry (DIR* dir, const juce::String& prefix, ListedEntry& listed)
{
    // The descriptor belongs to `dir` and must not be closed here. Looking names up relative to it
    // uses their raw bytes, so even a name that is not valid UTF-8 gets its attributes.
    const auto fd = ::dirfd (dir);
    while (const auto* found = ::readdir (dir))
    {
        const char* name = found->d_name;
        if (isOnlyDots (name))
            continue;

        // Callers reuse `listed`, so it is cleared first; otherwise an entry whose fstatat fails
        // would keep the previous one's size, times and target.
        listed = {};
        auto& e = listed.entry;
        const auto length = std::strlen (name);
        e.name = validText (name, length);
        // For a malformed name `file` stays juce::File(), which is what isRepresentable() tests.
        if (isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (name), length))
            e.file = juce::File::createFileWithoutCheckingPath (prefix + e.name);
        e.isHidden = name[0] == '.';

        // The entry itself first; only a link needs a second look, at what it leads to (a dangling
        // link is described as itself).
        struct stat info
        {};
        if (::fstatat (fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        {
            listed.isSymbolicLink = S_ISLNK (info.st_mode);
            if (struct stat target {}; listed.isSymbolicLink && ::fstatat (fd, name, &target, 0) == 0)
                info = target;
            e.isDirectory = S_ISDIR (info.st_mode);
            e.size = static_cast<juce::int64> (info.st_size); // a folder's own size too, as JUCE gives it
            e.modified = timeOf (info.st_mtim);
            // st_ctim is the last change of the inode, so a rename or a change of permissions
            // moves it as well.
            e.created = timeOf (info.st_ctim);
            listed.target = { info.st_dev, info.st_ino };
        }
        // Without flags faccessat follows links, so a link is judged by its target and a dangling
        // one counts as read-only.
        e.isReadOnly = ::faccessat (fd, name, W_OK, 0) != 0;
        return true;
    }
    return false;
}

// Visits every entry of the folder; returns the file system's cause when it could not be opened,
// or the empty text.
template <class Visit>
juce::String forEachEntry (const juce::File& folder, Visit&& visit)
{
    std::unique_ptr<DIR, ClosedDir> dir (::opendir (folder.getFullPathName().toRawUTF8()));
    if (dir == nullptr)
        return juce::String (std::strerror (errno));
    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
    ListedEntry listed;
    // The visitor has no way to end this loop; a visitor that is finished has to ignore the
    // remaining entries.
    while (readNextEntry (dir.get(), prefix, listed))
        visit (std::move (listed));
    return {};
}

// State of one recursive search, shared by all its levels. shouldStop is a reference, so the
// function it names must outlive the walk. The fields without defaults are filled by position in
// findComputerFiles, so their order matters.
struct Walk
{
    int whatToFind;
    bool recursive;
    juce::StringArray wildcards;
    juce::File::FollowSymlinks followSymlinks;
    const std::function<bool()>& shouldStop;
    std::set<DirectoryId> knownFolders {};
    bool stopped = false;
    ComputerFilesFound found {};

    void walk (const juce::File& folder)
    {
        const auto unreadable = forEachEntry (folder, [this, &folder] (ListedEntry listed) {
            // `stopped` is tested first, so shouldStop is not asked again after a yes while the
            // open levels run through their remaining entries.
            if (stopped || (shouldStop && shouldStop()))
            {
                stopped = true;
                return;
            }
            const auto& e = listed.entry;
            const bool skipHidden = (whatToFind & juce::File::ignoreHiddenFiles) != 0 && e.isHidden;
            const auto kind = e.isDirectory ? juce::File::findDirectories : juce::File::findFiles;
            const bool wanted = (whatToFind & kind) != 0 && ! skipHidden && matchesFileKind (e.name, wildcards);
            // With noCycles a link is followed only if its target has not been recorded yet, so a
            // second link to the same folder is refused too, not just a loop.
            const bool symlinkMayBeFollowed = followSymlinks == juce::File::FollowSymlinks::yes
                || (followSymlinks == juce::File::FollowSymlinks::noCycles && knownFolders.count (listed.target) == 0);
            const bool mayEnter = e.isDirectory && recursive && ! skipHidden && (! listed.isSymbolicLink || symlinkMayBeFollowed);
            if (! e.isRepresentable())
            {
                // An entry that would have been neither found nor entered, such as a hidden one
                // when hidden files are ignored, is not reported.
                if (wanted || mayEnter)
                    found.unrepresentable.add (juce::File::addTrailingSeparator (folder.getFullPathName()) + e.name);
                return;
            }
            if (wanted)
                found.files.add (e.file);
            if (mayEnter)
            {
                // Recorded before descending, so that under noCycles a link inside the folder that
                // leads back to it is refused. Each level keeps its own folder open during the
                // descent, so descriptors in use grow with depth.
                knownFolders.insert (listed.target);
                walk (e.file);
            }
            else if (e.isDirectory && recursive && ! skipHidden && listed.isSymbolicLink)
            {
                found.folderLinksNotFollowed.add (e.file);
            }
        });
        if (unreadable.isNotEmpty())
            found.unreadableFolders.emplace_back (folder, unreadable);
    }
};
} // namespace

struct ComputerFolderReader::OpenFolder
{
    std::unique_ptr<DIR, ClosedDir> dir;
    juce::String prefix;
};

ComputerFolderReader::ComputerFolderReader (const juce::File& folder)
    : open (std::make_unique<OpenFolder> (OpenFolder { std::unique_ptr<DIR, ClosedDir> (::opendir (folder.getFullPathName().toRawUTF8())),
                                                       juce::File::addTrailingSeparator (folder.getFullPathName()) }))
{
}

// Defined here because unique_ptr needs the complete OpenFolder to destroy it.
ComputerFolderReader::~ComputerFolderReader() = default;

bool ComputerFolderReader::next (ComputerFolderEntry& entry)
{
    ListedEntry listed;
    // A folder that could not be opened looks like one at its end, and `entry` is left as it was.
    if (open->dir == nullptr || ! readNextEntry (open->dir.get(), open->prefix, listed))
        return false;
    entry = std::move (listed.entry);
    return true;
}

juce::StringArray splitWildcards (const juce::String& pattern)
{
    juce::StringArray wildcards;
    // Separators inside quotes do not split. "*.wav; *.aif;" gives "*.wav" and "*.aif" once the
    // spaces and the empty token are gone; an empty pattern gives no wildcards, which matches
    // nothing.
    wildcards.addTokens (pattern, ";,", "\"'");
    wildcards.trim();
    wildcards.removeEmptyStrings();
    return wildcards;
}

bool matchesFileKind (const juce::String& name, const juce::StringArray& wildcards)
{
    for (const auto& w : wildcards)
        if (name.matchesWildcard (w, true))
            return true;
    return false;
}

std::vector<ComputerFolderEntry> listComputerFolder (const juce::File& folder)
{
    juce::String unreadable;
    return listComputerFolder (folder, unreadable);
}

std::vector<ComputerFolderEntry> listComputerFolder (const juce::File& folder, juce::String& unreadable)
{
    std::vector<ComputerFolderEntry> entries;
    unreadable = forEachEntry (folder, [&entries] (ListedEntry listed) { entries.push_back (std::move (listed.entry)); });
    return entries;
}

std::vector<ComputerEntryLeftOut> entriesLeftOut (const ComputerFilesFound& found)
{
    std::vector<ComputerEntryLeftOut> leftOut;
    for (const auto& [folder, cause] : found.unreadableFolders)
        leftOut.push_back ({ folder.getFullPathName(), true, unreadableFolderText (folder, cause) });
    for (const auto& shown : found.unrepresentable)
        leftOut.push_back ({ shown, false, shown.quoted() + " is left out: its name is not valid UTF-8" });
    for (const auto& link : found.folderLinksNotFollowed)
        leftOut.push_back ({ link.getFullPathName(), true, link.getFullPathName().quoted() + " is left out: it is a link to a folder, and links to folders are not followed" });
    return leftOut;
}

juce::String unreadableFolderText (const juce::File& folder, const juce::String& cause)
{
    return "The folder " + folder.getFullPathName().quoted() + " cannot be read: " + cause;
}

ComputerFilesFound findComputerFiles (const juce::File& folder, int whatToFind, bool searchRecursively, const juce::String& wildcard,
                                      juce::File::FollowSymlinks followSymlinks, const std::function<bool()>& shouldStop)
{
    Walk walk { whatToFind, searchRecursively, splitWildcards (wildcard), followSymlinks, shouldStop };
    struct stat info
    {};
    // stat follows links, so the starting folder is recorded as its real self and a link leading
    // back to it is refused under noCycles.
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) == 0)
        walk.knownFolders.insert ({ info.st_dev, info.st_ino });
    walk.walk (folder);
    // Partial finds are dropped. The result then equals that of an empty folder, so the caller has
    // to consult its own stop condition to tell them apart.
    if (walk.stopped)
        return {};
    return std::move (walk.found);
}

void logUnrepresentable (const juce::StringArray& shownPaths)
{
    for (const auto& path : shownPaths)
        ferrin::log::error ("Leaving out {}: its name is not valid UTF-8 (shown with replacement characters)", path);
}
