// Folders named by the environment: JUCE reads HOME and TMPDIR as UTF-8 without a check, so a value
// in another encoding names another folder, one that is not the user's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/global_preferences_folder.h"
#include "services/environment_folders.h"
#include "services/single_instance.h"
#include "testing/read_only_folder.h"

namespace
{
// Variables set or unset for one test, and put back as they were after it.
class ScopedVariables
{
public:
    ScopedVariables() = default;
    ~ScopedVariables()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            put (it->first.c_str(), it->second);
    }

    void set (const char* name, const std::optional<std::string>& value)
    {
        const auto* previous = std::getenv (name);
        saved.emplace_back (name, previous != nullptr ? std::optional<std::string> (previous) : std::nullopt);
        put (name, value);
    }

private:
    static void put (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    JUCE_DECLARE_NON_COPYABLE (ScopedVariables)
};

std::string bytesOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

class EnvironmentFoldersTest : public ::testing::Test
{
protected:
    EnvironmentFoldersTest()
    {
        scratch.createDirectory();
        // A real folder whose name is Latin-1: JUCE's reading of it would name another one.
        ::mkdir (latin1Home.c_str(), 0700);
    }
    ~EnvironmentFoldersTest() override { scratch.deleteRecursively(); }

    juce::File scratch { juce::File::createTempFile ("environment") };
    std::string latin1Home = bytesOf (scratch) + "/caf\xe9";
    juce::File account = scratch.getChildFile ("account");
};
} // namespace

TEST (EnvironmentFolders, AFolderIsAnAbsolutePathInWellFormedUtf8)
{
    struct Case
    {
        const char* value;
        bool usable;
    };
    const Case cases[] {
        { nullptr, false },
        { "", false },
        { "relative/home", false },
        { "~/home", false },
        { "/home/ana", true },
        { "/home/caf\xc3\xa9", true },
        { "/home/caf\xe9", false },      // Latin-1
        { "/home/\xc0\x80x", false },    // an overlong zero, which JUCE's own check lets through
        { "/home/\xed\xa0\x80", false }, // a surrogate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "unset");
        const auto folder = EnvironmentFolders::folderNamedBy (c.value);
        ASSERT_EQ (folder.has_value(), c.usable);
        if (folder)
            EXPECT_EQ (folder->getFullPathName().toStdString(), c.value); // the same bytes
    }
}

TEST (EnvironmentFolders, HomeIsTheVariableElseTheAccountsHomeElseNone)
{
    using Source = EnvironmentFolders::HomeChoice::Source;
    struct Case
    {
        const char* home;
        std::optional<std::string> account;
        Source source;
        const char* path;
        const char* said; // in the line; nullptr for no line
    };
    const Case cases[] {
        { "/home/ana", "/home/other", Source::variable, "/home/ana", nullptr },
        { "/home/caf\xc3\xa9", std::nullopt, Source::variable, "/home/caf\xc3\xa9", nullptr },
        { nullptr, "/home/ana", Source::account, "/home/ana", nullptr }, // as JUCE and shells do
        { "/home/caf\xe9", "/home/ana", Source::account, "/home/ana",
          "the home folder \"/home/caf\\xe9\" (HOME) is not an absolute path in UTF-8: the account's home folder \"/home/ana\" is used instead" },
        { "", "/home/ana", Source::account, "/home/ana", "(HOME) is not an absolute path" },
        { "home/ana", "/home/ana", Source::account, "/home/ana", "(HOME) is not an absolute path" },
        { "/home/caf\xe9", "/home/caf\xe9", Source::none, "",
          "Ferrin cannot start: the home folder \"/home/caf\\xe9\" (HOME) is not an absolute path in UTF-8, and neither is the "
          "account's home folder \"/home/caf\\xe9\"" },
        { "/home/caf\xe9", std::nullopt, Source::none, "", "and the account has no home folder" },
        { nullptr, "/home/caf\xe9", Source::none, "", "Ferrin cannot start: HOME is not set, and neither is the account's" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.home != nullptr ? c.home : "unset");
        const auto choice = EnvironmentFolders::chooseHome (c.home, c.account);
        EXPECT_EQ (choice.source, c.source);
        EXPECT_EQ (choice.path, c.path);
        if (c.said == nullptr)
            EXPECT_TRUE (choice.line.isEmpty()) << choice.line;
        else
            EXPECT_TRUE (choice.line.contains (c.said)) << choice.line;
    }
}

// What start-up sees: every folder that the settings, the log, the crash reports, the temporary files
// and the single-instance lock go to lies in the account's home or in /tmp, never under a path that
// JUCE made up from the bytes.
TEST_F (EnvironmentFoldersTest, AfterSettlingEveryFolderOfTheProgramIsOneTheUserHas)
{
    ScopedVariables variables;
    variables.set ("HOME", latin1Home);
    variables.set ("TMPDIR", bytesOf (scratch) + "/tmp\xff");
    variables.set ("XDG_RUNTIME_DIR", bytesOf (scratch) + "/run\xff");
    variables.set ("XDG_CACHE_HOME", bytesOf (scratch) + "/cache\xff");

    const auto settled = EnvironmentFolders::settle ([this] { return std::optional<std::string> (bytesOf (account)); });
    EXPECT_TRUE (settled.refusal.isEmpty()) << settled.refusal;

    EXPECT_EQ (juce::File ("~"), account);
    EXPECT_EQ (sharedAmbrelFolder(), account.getChildFile (".config/Norvane Ambrel"));
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), juce::File ("/tmp"));
    EXPECT_EQ (SingleInstance::defaultFolder(), SingleInstance::chooseFolder (nullptr, juce::File ("/tmp"), account.getChildFile (".cache")));

    // One line for each variable that was not used, naming its bytes.
    ASSERT_EQ (settled.warnings.size(), 4) << settled.warnings.joinIntoString ("\n");
    const char* const said[] { "(HOME)", "(TMPDIR)", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME" };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (settled.warnings[i].contains (said[i]) && settled.warnings[i].contains ("\\x")) << settled.warnings[i];
}

TEST_F (EnvironmentFoldersTest, UsableFoldersAreLeftAsTheyAreAndTheAccountIsNotAsked)
{
    ScopedVariables variables;
    const auto home = bytesOf (scratch) + "/caf\xc3\xa9";
    variables.set ("HOME", home);
    variables.set ("TMPDIR", bytesOf (scratch));
    bool asked = false;
    const auto settled = EnvironmentFolders::settle ([&asked] {
        asked = true;
        return std::optional<std::string> ("/elsewhere");
    });
    EXPECT_FALSE (asked);
    EXPECT_TRUE (settled.refusal.isEmpty() && settled.warnings.isEmpty()) << settled.warnings.joinIntoString ("\n");
    EXPECT_EQ (std::string (std::getenv ("HOME")), home);
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), scratch);
}

// A TMPDIR set by another tool to a folder that is gone, is a file or cannot be written would fail
// every backup long after the start: it is not kept, and the warning says why.
TEST_F (EnvironmentFoldersTest, ATemporaryFolderWhereNoFileCanBeMadeIsNotKept)
{
    ferrin::testing::ReadOnlyFolder locked (scratch.getChildFile ("locked"));
    const auto file = scratch.getChildFile ("file");
    ASSERT_TRUE (file.create().wasOk());
    struct Case
    {
        const char* what;
        juce::File folder;
        const char* said;
    };
    const Case cases[] { { "gone", scratch.getChildFile ("gone"), "cannot be used" },
                         { "a file", file, "is not a folder" },
                         { "not writable", locked.getFolder(), "cannot be written" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.folder == locked.getFolder() && ! locked.isActive())
            continue; // needs a file system that can lock a folder
        ScopedVariables variables;
        variables.set ("TMPDIR", bytesOf (c.folder));
        const auto settled = EnvironmentFolders::settle ([this] { return std::optional<std::string> (bytesOf (account)); });
        EXPECT_EQ (std::getenv ("TMPDIR"), nullptr);
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), juce::File ("/tmp"));
        ASSERT_EQ (settled.warnings.size(), 1) << settled.warnings.joinIntoString ("\n");
        EXPECT_TRUE (settled.warnings[0].startsWith ("The temporary folder (TMPDIR) \"" + c.folder.getFullPathName() + "\" " + c.said))
            << settled.warnings[0];
        EXPECT_TRUE (settled.warnings[0].endsWith (": /tmp is used instead")) << settled.warnings[0];
    }
}

TEST_F (EnvironmentFoldersTest, WithoutAUsableHomeTheLaunchIsRefusedAndTheEnvironmentStays)
{
    ScopedVariables variables;
    variables.set ("HOME", latin1Home);
    const auto settled = EnvironmentFolders::settle ([this] { return std::optional<std::string> (latin1Home); });
    EXPECT_TRUE (settled.refusal.startsWith ("Ferrin cannot start: ")) << settled.refusal;
    EXPECT_EQ (std::string (std::getenv ("HOME")), latin1Home);
}
