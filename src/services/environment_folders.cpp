#include "services/environment_folders.h"

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <pwd.h>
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

    if (const auto* temporary = std::getenv ("TMPDIR"); temporary != nullptr && ! isUsable (temporary))
    {
        settled.warnings.add ("The temporary folder " + quotedBytes (temporary)
                              + " (TMPDIR) is not an absolute path in UTF-8: /tmp is used instead");
        ::unsetenv ("TMPDIR");
    }

    for (const auto* name : variablesReadOnly)
        if (const auto* value = std::getenv (name); value != nullptr && ! isUsable (value))
            settled.warnings.add (juce::String (name) + " " + quotedBytes (value) + " is not an absolute path in UTF-8: it is not used");
    return settled;
}
} // namespace EnvironmentFolders
