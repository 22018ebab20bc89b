#include "services/environment_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8_text.h"

namespace EnvironmentFolders
{
namespace
{
juce::String quotedBytes (std::string_view bytes)
{
    return "\"" + juce::String (printableBytes (bytes)) + "\"";
}

bool isUsable (const char* value)
{
    return folderNamedBy (value).has_value();
}

// The folder variables read by the program that it only reads, never changes: single-instance
// folders (SingleInstance::defaultFolder) that fall back to others when these cannot be used.
// XDG_CONFIG_HOME is not among them: JUCE 7 on Linux keeps application data in ~/.config whatever
// it says.
constexpr const char* variablesReadOnly[] { "XDG_RUNTIME_DIR", "XDG_CACHE_HOME" };
} // namespace

std::optional<juce::File> folderNamedBy (const char* value)
{
    if (value == nullptr || value[0] != '/' || ! isWellFormedUtf8 (value))
        return std::nullopt;
    return juce::File (juce::CharPointer_UTF8 (value));
}

HomeChoice chooseHome (const char* home, const std::optional<std::string>& accountHome)
{
    if (isUsable (home))
        return { HomeChoice::Source::variable, home, {} };

    const auto whatHomeIs = home == nullptr ? juce::String ("HOME is not set")
                                            : "the home folder " + quotedBytes (home) + " (HOME) is not an absolute path in UTF-8";
    if (accountHome && isUsable (accountHome->c_str()))
    {
        if (home == nullptr)
            return { HomeChoice::Source::account, *accountHome, {} };
        return { HomeChoice::Source::account, *accountHome,
                 whatHomeIs + ": the account's home folder " + quotedBytes (*accountHome) + " is used instead" };
    }

    const auto whatAccountHas = accountHome ? "neither is the account's home folder " + quotedBytes (*accountHome)
                                            : juce::String ("the account has no home folder");
    return { HomeChoice::Source::none, {}, "Ferrin cannot start: " + whatHomeIs + ", and " + whatAccountHas };
}

std::optional<std::string> homeOfAccount()
{
    const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer (suggested > 0 ? static_cast<size_t> (suggested) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r (::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize (buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr)
        return std::nullopt;
    return std::string (found->pw_dir);
}

Settled settle (const std::function<std::optional<std::string>()>& accountHome)
{
    Settled settled;
    const auto* home = std::getenv ("HOME");
    // The account is looked up only when HOME cannot be used: on most systems it is never needed.
    const auto choice = chooseHome (home, isUsable (home) ? std::nullopt : accountHome());
    if (choice.source == HomeChoice::Source::none)
    {
        settled.refusal = choice.line;
        return settled;
    }
    if (choice.source == HomeChoice::Source::account)
    {
        // Set, so that JUCE's "~" and every program started from here name the same folder.
        ::setenv ("HOME", choice.path.c_str(), 1);
        if (choice.line.isNotEmpty())
            settled.warnings.add (choice.line);
    }

    if (const auto* temporary = std::getenv ("TMPDIR"); temporary != nullptr)
    {
        // One that is gone or cannot be written would fail every backup and every sound saved to the
        // computer, long after the start.
        const auto problem = ! isUsable (temporary) ? "The temporary folder " + quotedBytes (temporary) + " (TMPDIR) is not an absolute path in UTF-8"
                                                    : problemWithSharedFolder (*folderNamedBy (temporary));
        if (problem.isNotEmpty())
        {
            settled.warnings.add ((isUsable (temporary) ? "The temporary folder (TMPDIR) " + problem : problem) + ": /tmp is used instead");
            ::unsetenv ("TMPDIR");
        }
    }

    for (const auto* name : variablesReadOnly)
        if (const auto* value = std::getenv (name); value != nullptr && ! isUsable (value))
            settled.warnings.add (juce::String (name) + " " + quotedBytes (value) + " is not an absolute path in UTF-8: it is not used");
    return settled;
}
namespace
{
juce::String quoted (const juce::File& folder)
{
    return "\"" + folder.getFullPathName() + "\"";
}

juce::String because (const juce::File& folder, const char* what, int error)
{
    return quoted (folder) + " " + what + ": " + juce::String (std::strerror (error));
}

// Access rights alone do not say it (root may write anywhere, a read-only mount or an immutable
// folder refuses everyone): a file is made and removed again.
juce::String problemMakingAFileIn (const juce::File& folder)
{
    auto pattern = folder.getChildFile (".ferrin-check-XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return because (folder, "cannot be written", errno);
    ::close (fd);
    ::unlink (pattern.c_str());
    return {};
}

juce::String problemWithStatus (const juce::File& folder, const struct stat& status)
{
    if (! S_ISDIR (status.st_mode))
        return quoted (folder) + " is not a folder";
    if (status.st_uid != ::geteuid())
        return quoted (folder) + " belongs to another user";
    if ((status.st_mode & 022) != 0)
        return quoted (folder) + " may be written by other users";
    return {};
}

juce::String problemWithPath (const juce::File& folder)
{
    // JUCE makes every path absolute (a relative one from the working folder): the check is on the
    // bytes that name it.
    const auto path = folder.getFullPathName();
    if (! path.startsWithChar ('/'))
        return quoted (folder) + " is not an absolute path";
    return {};
}
} // namespace

juce::File userCacheFolder()
{
    return folderNamedBy (std::getenv ("XDG_CACHE_HOME"))
        .value_or (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache"));
}

juce::String problemWithCacheFolder (const juce::File& cacheFolder)
{
    // The cache folder is the user's to make, as every program does.
    if (! cacheFolder.exists())
        cacheFolder.createDirectory();
    if (auto problem = problemWithOwnFolder (cacheFolder); problem.isNotEmpty())
        return problem;
    return problemWithPrivateFolder (cacheFolder.getChildFile ("Ferrin"));
}

juce::String problemWithOwnFolder (const juce::File& folder)
{
    if (auto problem = problemWithPath (folder); problem.isNotEmpty())
        return problem;
    struct stat status
    {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &status) != 0)
        return because (folder, "cannot be used", errno);
    if (auto problem = problemWithStatus (folder, status); problem.isNotEmpty())
        return problem;
    return problemMakingAFileIn (folder);
}

juce::String problemWithPrivateFolder (const juce::File& folder)
{
    if (auto problem = problemWithPath (folder); problem.isNotEmpty())
        return problem;
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return because (folder, "cannot be made", errno);

    struct stat status
    {};
    if (::lstat (path.c_str(), &status) != 0)
        return because (folder, "cannot be used", errno);
    if (S_ISLNK (status.st_mode))
        return quoted (folder) + " is a symbolic link";
    if (! S_ISDIR (status.st_mode))
        return quoted (folder) + " is not a folder";
    if (status.st_uid != ::geteuid())
        return quoted (folder) + " belongs to another user";
    if ((status.st_mode & 077) != 0 && ::chmod (path.c_str(), 0700) != 0)
        return because (folder, "is open to other users and cannot be closed", errno);
    return problemMakingAFileIn (folder);
}

juce::String problemWithSharedFolder (const juce::File& folder)
{
    if (auto problem = problemWithPath (folder); problem.isNotEmpty())
        return problem;
    struct stat status
    {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &status) != 0)
        return because (folder, "cannot be used", errno);
    if (! S_ISDIR (status.st_mode))
        return quoted (folder) + " is not a folder";
    return problemMakingAFileIn (folder);
}
} // namespace EnvironmentFolders
