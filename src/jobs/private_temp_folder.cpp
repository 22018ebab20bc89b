/*
 * Gives the process a private folder for its temporary files and clears away the folders of
 * processes that have ended. The sign of life is a lock on the record file inside each folder:
 * create takes it, the system drops it however the process ends, and removeLeftoversOfEndedRuns
 * deletes only folders whose lock it can take. The free functions share one mutex-guarded setting,
 * in which a chosen folder goes before the process's own.
 */
#include "jobs/private_temp_folder.h"

#include <functional>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "services/environment_folders.h"

namespace
{
// Inside each private folder: locked while its process lives; holds the paths that process noted.
constexpr const char* recordName = "run";

bool isPrivateFolderName (const std::string& name)
{
    // "Ferrin-" is 7 characters and mkdtemp fills in 6 more, which makes 13. This only sorts
    // names; removeWhenEnded checks the folder itself.
    return name.size() == 13 && name.rfind ("Ferrin-", 0) == 0;
}

std::string readAll (int fd)
{
    std::string content;
    char buffer[4096];
    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        // An error other than an interruption ends the reading like the end of the file, with what
        // was read so far.
        if (got <= 0)
            return content;
        content.append (buffer, static_cast<size_t> (got));
    }
}

// A partial download that an ended run noted, when it is still one: this user's plain file of that name.
void removeNotedFile (const std::string& path)
{
    struct stat status
    {};
    // lstat looks at the path itself, so a symbolic link fails the plain-file test and is left
    // alone.
    if (path.empty() || path[0] != '/' || ::lstat (path.c_str(), &status) != 0 || ! S_ISREG (status.st_mode) || status.st_uid != ::geteuid())
        return;
    if (juce::File (juce::String::fromUTF8 (path.c_str())).getFileName().startsWith (".partial-"))
        ::unlink (path.c_str());
}

// Removes an ended run's folder with what it noted; false when its run lives (the record is locked)
// or it is not a private folder of this user.
bool removeWhenEnded (const juce::File& folder)
{
    struct stat status
    {};
    const auto path = folder.getFullPathName();
    // The mask 077 covers every group and other permission bit: mode 0700 passes, while 0750
    // leaves 050 and is refused.
    if (::lstat (path.toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return false;
    // Without a record nothing tells whether its run lives (one of an older version, or one being
    // made): it stays.
    const int fd = ::open (folder.getChildFile (recordName).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // LOCK_NB makes a live run's folder fail at once instead of waiting for that run to end. Once
    // taken, the lock is held until the folder is deleted, so two starts cannot both work through
    // one record.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }
    const auto content = readAll (fd);
    // Paths are separated by a zero byte, which no path can contain. From "/a", zero, "/b", zero,
    // "/c" the loop handles /a and /b and stops at the unterminated /c.
    for (size_t start = 0; start < content.size();)
    {
        const auto end = content.find ('\0', start);
        if (end == std::string::npos)
            break; // the run died while noting it, before it made the file
        removeNotedFile (content.substr (start, end - start));
        start = end + 1;
    }
    const bool removed = folder.deleteRecursively (false);
    ::close (fd);
    return removed;
}
} // namespace

std::unique_ptr<PrivateTempFolder> PrivateTempFolder::create (const juce::File& parent)
{
    // A start removing ended runs' folders may take this one between the making of its record and its
    // locking: it is made again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        auto pattern = parent.getChildFile ("Ferrin-XXXXXX").getFullPathName().toStdString();
        // mkdtemp makes the folder with mode 0700 and writes the chosen name over the X's, so
        // pattern holds the real path afterwards.
        if (mkdtemp (pattern.data()) == nullptr)
        {
            ferrin::log::error ("Could not create a temporary folder in {}: {}", parent.getFullPathName(), std::strerror (errno));
            return nullptr;
        }
        std::unique_ptr<PrivateTempFolder> made (new PrivateTempFolder (juce::File (juce::String::fromUTF8 (pattern.c_str()))));
        if (! made->isIntact())
        {
            ferrin::log::error ("The temporary folder {} is not private", made->folder.getFullPathName());
            made->folder = juce::File(); // not ours to delete
            return nullptr;
        }
        // When this fails, made is destroyed at the end of the pass, which deletes its folder, and
        // the next attempt draws a new name.
        if (made->lockRecord())
            return made;
    }
    ferrin::log::error ("Could not keep a temporary folder in {}", parent.getFullPathName());
    return nullptr;
}

bool PrivateTempFolder::lockRecord()
{
    const auto record = folder.getChildFile (recordName).getFullPathName();
    // O_APPEND puts each noted path after the last. O_CLOEXEC matters for the lock: a program
    // started from here would otherwise inherit the descriptor and could keep the lock alive after
    // this process has ended.
    const int fd = ::open (record.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat opened
    {
    }, named {};
    // Another start may delete the record between the open and the lock, which would leave a lock
    // on a file without a name. Equal inode and device numbers show that the path still leads to
    // the locked file.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0 || ::fstat (fd, &opened) != 0 || ::lstat (record.toRawUTF8(), &named) != 0
        || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
    {
        ::close (fd);
        return false;
    }
    recordFd = fd;
    return true;
}

void PrivateTempFolder::note (const juce::File& leftover)
{
    // One write per path: the record stays whole whenever the process is killed.
    const auto entry = leftover.getFullPathName().toStdString() + '\0';
    if (recordFd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (recordFd, entry.data(), entry.size());
    }
}

PrivateTempFolder::~PrivateTempFolder()
{
    // The folder goes while the lock is still held, so no other start takes it for an ended run's
    // meanwhile. An empty path marks a folder that create disowned.
    if (folder != juce::File())
        folder.deleteRecursively (false);
    if (recordFd >= 0)
        ::close (recordFd);
}

bool PrivateTempFolder::isIntact() const
{
    struct stat info
    {};
    return folder != juce::File() && lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
}

namespace
{
// The lock guards both other members. An empty chosen means that none is set, and own stays null
// until a folder is first needed.
struct JobTempFolderSetting
{
    std::mutex lock;
    juce::File chosen;
    std::unique_ptr<PrivateTempFolder> own;
};

// The system's temporary folder may have gone or become unwritable since the start (TMPDIR set by
// another tool, a full or read-only mount): then /tmp, then the program's folder in the user's cache.
struct Candidate
{
    juce::File parent;
    // Gives an empty text when the parent can be used. It is a function so that a later candidate
    // is tested only after the earlier ones have failed.
    std::function<juce::String()> problem;
};

std::vector<Candidate> temporaryFolderCandidates()
{
    const auto system = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto cache = EnvironmentFolders::userCacheFolder();
    std::vector<Candidate> candidates { { system, [system] { return EnvironmentFolders::problemWithSharedFolder (system); } } };
    if (system != juce::File ("/tmp"))
        candidates.push_back ({ juce::File ("/tmp"), [] { return EnvironmentFolders::problemWithSharedFolder (juce::File ("/tmp")); } });
    candidates.push_back ({ cache.getChildFile ("Ferrin"), [cache] { return EnvironmentFolders::problemWithCacheFolder (cache); } });
    return candidates;
}

std::unique_ptr<PrivateTempFolder> makeProcessFolder()
{
    const auto candidates = temporaryFolderCandidates();

    juce::StringArray passedOver;
    for (const auto& candidate : candidates)
    {
        auto problem = candidate.problem();
        if (problem.isEmpty())
            if (auto made = PrivateTempFolder::create (candidate.parent))
            {
                // The reasons are logged as warnings only once a later candidate has worked; if
                // none does, they are joined into the single error below.
                for (const auto& line : passedOver)
                    ferrin::log::warn ("The temporary folder {}: the temporary files go to {} instead", line, made->getFolder().getFullPathName());
                return made;
            }
        passedOver.add (problem.isNotEmpty() ? problem : "\"" + candidate.parent.getFullPathName() + "\" cannot hold a private folder");
    }
    ferrin::log::error ("No temporary folder can be used: {}", passedOver.joinIntoString ("; "));
    return nullptr;
}

JobTempFolderSetting& setting()
{
    static JobTempFolderSetting instance;
    return instance;
}
} // namespace

juce::File jobTempFolder()
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.chosen != juce::File())
        return s.chosen;
    // Checked on each call, so a folder removed in mid-run is replaced; paths handed out before
    // then still name the old one.
    if (s.own == nullptr || ! s.own->isIntact())
    {
        s.own.reset();
        s.own = makeProcessFolder();
    }
    return s.own != nullptr ? s.own->getFolder() : juce::File();
}

void setJobTempFolder (const juce::File& folder)
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    // The private folder is left as it is, so clearing the choice later brings the same one back.
    s.chosen = folder;
}

juce::File freshJobTempFile (const juce::String& name)
{
    // jobTempFolder takes the setting's lock itself, so it must not be called with that lock held.
    const auto folder = jobTempFolder();
    if (folder == juce::File())
        return {};
    const auto file = folder.getChildFile (name);
    // exists() follows links and is false for a link whose target is missing, hence the separate
    // link test. Nothing is created here; the caller makes the file.
    if ((file.exists() || file.isSymbolicLink()) && ! file.deleteRecursively (false))
    {
        ferrin::log::error ("Could not remove {} before using it", file.getFullPathName());
        return {};
    }
    return file;
}

void removeJobTempFolder()
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    // A later call of jobTempFolder would make a new folder, so this belongs after the last job.
    s.own.reset();
}

void recordPartialFile (const juce::File& partial)
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.chosen != juce::File())
        return;
    // The note needs a record to go into, so the private folder is made here if no temporary file
    // has called for it yet.
    if (s.own == nullptr || ! s.own->isIntact())
    {
        s.own.reset();
        s.own = makeProcessFolder();
    }
    if (s.own != nullptr)
        s.own->note (partial);
}

int removeLeftoversOfEndedRuns (const juce::Array<juce::File>& temporaryFolders)
{
    auto folders = temporaryFolders;
    if (folders.isEmpty())
        for (const auto& candidate : temporaryFolderCandidates())
            folders.addIfNotAlreadyThere (candidate.parent);

    int removed = 0;
    for (const auto& parent : folders)
    {
        DIR* listing = ::opendir (parent.getFullPathName().toRawUTF8());
        if (listing == nullptr)
            continue;
        // The names are gathered first and the listing closed, so that nothing is deleted from a
        // directory while it is being read.
        juce::Array<juce::File> found;
        while (const auto* entry = ::readdir (listing))
            if (isPrivateFolderName (entry->d_name))
                found.add (parent.getChildFile (juce::String::fromUTF8 (entry->d_name)));
        ::closedir (listing);
        // This process's own folder is kept too: flock refuses a second, separately opened
        // descriptor even within one process.
        for (const auto& folder : found)
            if (removeWhenEnded (folder))
                ++removed;
    }
    if (removed > 0)
        ferrin::log::info ("Removed {} temporary folders left by runs that ended without removing them", removed);
    return removed;
}
