/*
 * Checks links and starts desktop programs for links, folders and notifications. Each request ends
 * in spawnWithArguments, which passes the texts as an argument vector, detaches the child from
 * this process's input, open descriptors and signal settings, and leaves a helper thread to
 * collect its exit status. Only links go through isAcceptable; a folder merely has to exist, and
 * notification texts are passed on as given. A true result means that the program was started, not
 * that it did its work.
 */
#include "services/url_launcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "base/log.h"

extern char** environ;

namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool hasHost (const juce::String& url)
{
    const auto rest = url.substring (juce::String ("https://").length());
    const auto end = rest.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    const auto host = hostAndPort.startsWithChar ('[') ? hostAndPort.upToFirstOccurrenceOf ("]", false, false).substring (1)
                                                       : hostAndPort.upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

// A refused link came from outside: keep it from forging log lines or flooding the log.
juce::String printable (const juce::String& url)
{
    juce::String result;
    for (auto p = url.getCharPointer(); ! p.isEmpty() && result.length() < 200; ++p)
        result << (isControl (*p) ? juce::juce_wchar ('?') : *p);
    // A link of 250 characters is logged as its first 200 and "..."; one of exactly 200 is logged
    // whole.
    return url.length() > 200 ? result + "..." : result;
}

void reapWhenDone (pid_t pid)
{
    std::thread ([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child ends; giving up then would leave a
        // zombie process behind.
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}

// Starts the program with one argument, without a shell; a helper thread reaps it.
bool spawnWithArguments (std::vector<std::string> texts, const char* what, bool silenced = false)
{
    // These pointers lead into texts, this function's own copy, which must not change until the
    // spawn has returned. texts needs at least one entry: the first is both the program to find
    // and its argv[0].
    std::vector<char*> arguments;
    for (auto& text : texts)
        arguments.push_back (text.data());
    arguments.push_back (nullptr);
    const auto& programText = texts.front();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    if (silenced)
    {
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        // File actions run in the order they were added, so descriptor 1 already points to
        // /dev/null when 2 becomes its copy.
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    }
    // The browser needs none of our files, sockets or pipes.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    // The process ignores SIGPIPE; an ignored signal would stay ignored in the browser.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults, noneBlocked;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    // A child inherits the signal mask of the thread that starts it; the empty set lets every
    // signal through.
    sigemptyset (&noneBlocked);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &noneBlocked);
    // Without these flags the spawn would ignore both signal sets.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, so the log line below
    // formats result.
    const int result = posix_spawnp (&pid, programText.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
    {
        ferrin::log::error ("Couldn't start {} to open {}: {}", programText, what, std::strerror (result));
        return false;
    }
    reapWhenDone (pid);
    return true;
}

bool spawnWithOneArgument (const juce::String& program, const juce::String& argument, const char* what)
{
    return spawnWithArguments ({ program.toStdString(), argument.toStdString() }, what);
}
} // namespace

namespace UrlLauncher
{
bool isAcceptable (const juce::String& url)
{
    if (url.length() >= maxLength || ! url.startsWith ("https://"))
        return false;

    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isControl (c) || juce::CharacterFunctions::isWhitespace (c) || juce::String ("\"'\\$`;|<>(){}").containsChar (c))
            return false;
    }
    return hasHost (url);
}

bool open (const juce::String& url)
{
    return open (url, "xdg-open");
}

bool open (const juce::String& url, const juce::String& program)
{
    if (! isAcceptable (url))
    {
        ferrin::log::warn ("Refused to open the link \"{}\": only plain https links are opened", printable (url));
        return false;
    }

    return spawnWithOneArgument (program, url, "a link");
}
bool openFolder (const juce::File& folder, const juce::String& program)
{
    if (! folder.isDirectory())
    {
        ferrin::log::warn ("Refused to open \"{}\": not an existing folder", printable (folder.getFullPathName()));
        return false;
    }
    return spawnWithOneArgument (program, folder.getFullPathName(), "a folder");
}

bool notifyDesktop (const juce::String& title, const juce::String& text, const juce::String& program)
{
    // Silenced: its complaints (no notification service) would mix with the caller's own words on
    // standard error.
    return spawnWithArguments ({ program.toStdString(), "--app-name=" + title.toStdString(), "--urgency=critical", title.toStdString(),
                                 text.toStdString() },
                               "a desktop notification", true);
}
} // namespace UrlLauncher
