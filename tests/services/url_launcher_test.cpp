/*
 * Runs UrlLauncher against a shell script in place of the desktop's opener and checks what reaches
 * it: nothing for a refused link, the link alone for an accepted one. Each fixture test gets its
 * own folder, and the script leaves one file there per start, so a start is proved by counting and
 * reading files. As the script is a process of its own, the accepted case waits for its file. The
 * last test needs no fixture and searches source text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "services/url_launcher.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

namespace
{
// Children of this process that have ended and were never reaped.
int zombieChildren()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so read after its closing bracket.
        const auto fields = juce::StringArray::fromTokens (entry.getFile().getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), true);
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == static_cast<int> (::getpid()))
            ++count;
    }
    return count;
}

// A stand-in for xdg-open that leaves one file per start, holding its arguments separated by NULs.
struct UrlLauncherTest : ::testing::Test
{
    // TemporaryFile only picks an unused name; SetUp makes a folder there, and TearDown has to
    // remove it before scratch is destroyed, because that destructor cannot delete a folder with
    // content.
    juce::TemporaryFile scratch;
    juce::File folder, calls, standIn;

    void SetUp() override
    {
        folder = scratch.getFile();
        calls = folder.getChildFile ("calls");
        ASSERT_TRUE (calls.createDirectory());
        standIn = folder.getChildFile ("open link");
        // The arguments go to a dot file that is then renamed, so a test never reads a
        // half-written record: recordedCalls matches call.* alone. The shell's process id in the
        // name keeps two starts apart.
        ASSERT_TRUE (standIn.replaceWithText ("#!/bin/sh\n"
                                              "out=\"$(dirname \"$0\")/calls\"\n"
                                              "printf '%s\\0' \"$@\" > \"$out/.$$\" && mv \"$out/.$$\" \"$out/call.$$\"\n",
                                              false, false, "\n"));
        ASSERT_TRUE (standIn.setExecutePermission (true));
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::Array<juce::File> recordedCalls() const { return calls.findChildFiles (juce::File::findFiles, false, "call.*"); }
};
} // namespace

TEST_F (UrlLauncherTest, RefusedLinksStartNothing)
{
    const auto marker = folder.getChildFile ("marker");
    // A shell given this link would run the touch and create the marker, so its absence at the end
    // shows that nothing expanded the text.
    const auto touch = "$(touch " + marker.getFullPathName() + ")";
    ferrin::testing::ScopedLogCapture log;

    for (const auto& url : juce::StringArray { "http://example.com/", "file:///etc/passwd", "javascript:alert(1)",
                                               "data:text/html,<b>x</b>", "relative/path.html", "-https://example.com/",
                                               "--help", "", "https://", "https:///path", "https://:443/", "https://user@/x",
                                               "https:example.com", "HTTP://example.com/",
                                               "https://example.com/" + touch, "https://example.com/`touch x`",
                                               "https://example.com/\"x", "https://example.com/'x", "https://example.com/a b",
                                               "https://example.com/a\nb", "https://example.com/a\tb", "https://example.com/a;b",
                                               "https://example.com/a|b", "https://example.com/a\\b", "https://example.com/a<b>",
                                               "https://example.com/a(b)", "https://example.com/{a}", "https://example.com/a\x7f" })
    {
        EXPECT_FALSE (UrlLauncher::isAcceptable (url)) << url;
        EXPECT_FALSE (UrlLauncher::open (url, standIn.getFullPathName())) << url;
    }
    const auto longest = "https://example.com/" + juce::String::repeatedString ("a", UrlLauncher::maxLength - 21);
    EXPECT_TRUE (UrlLauncher::isAcceptable (longest));
    EXPECT_FALSE (UrlLauncher::open (longest + "a", standIn.getFullPathName()));
    // U+0085 is a control character beyond ASCII. The accepted list in the next test holds a u
    // with umlaut, so being beyond ASCII is no reason to refuse by itself.
    EXPECT_FALSE (UrlLauncher::isAcceptable ("https://example.com/" + juce::String::charToString (0x85)));

    EXPECT_TRUE (recordedCalls().isEmpty());
    EXPECT_FALSE (marker.exists());
    // No link above contains a question mark, so this line must come from one whose character
    // between a and b was replaced for the log.
    EXPECT_TRUE (log.contains (spdlog::level::warn, "Refused to open the link \"https://example.com/a?b\": only plain https links are opened"));
}

TEST_F (UrlLauncherTest, AcceptedLinksStartTheProgramOnceWithTheLinkAsItsOneArgument)
{
    ferrin::testing::ScopedLogCapture log;
    // The last link is split into two literals because b and e are hex digits and would otherwise
    // extend the escape before them.
    for (const auto& url : juce::StringArray { "https://example.com/path/to/page.html", "https://example.com/search?a=1&b=2",
                                               "https://example.com/doc#section-2", "https://example.com/a%20b%24c%3B",
                                               "https://user@example.com:8443/x", "https://[::1]:8443/",
                                               juce::String::fromUTF8 ("https://example.com/\xc3\xbc"
                                                                       "ber") })
    {
        SCOPED_TRACE (url);
        for (const auto& old : recordedCalls())
            old.deleteFile();

        EXPECT_TRUE (UrlLauncher::isAcceptable (url));
        ASSERT_TRUE (UrlLauncher::open (url, standIn.getFullPathName())) << (log.sink().lines().empty() ? "" : log.sink().lines().back().text);
        ASSERT_TRUE (ferrin::testing::waitUntil ([this] { return ! recordedCalls().isEmpty(); }));
        const auto found = recordedCalls();
        ASSERT_EQ (found.size(), 1);

        juce::MemoryBlock recorded;
        ASSERT_TRUE (found[0].loadFileAsData (recorded));
        EXPECT_EQ (recorded.toString(), url + juce::String::charToString (0));
        // JUCE text ends at the first NUL, so the comparison above cannot see a second argument,
        // but the size can: the IPv6 link has 19 bytes and must leave exactly 20.
        EXPECT_EQ (recorded.getSize(), url.getNumBytesAsUTF8() + 1);
    }
    EXPECT_TRUE (ferrin::testing::waitUntil ([] { return zombieChildren() == 0; }));
}

TEST_F (UrlLauncherTest, AProgramThatCannotStartIsLoggedAndReported)
{
    ferrin::testing::ScopedLogCapture log;
    EXPECT_FALSE (UrlLauncher::open ("https://example.com/", folder.getChildFile ("absent").getFullPathName()));
    EXPECT_TRUE (log.sink().anyContaining ("to open a link: No such file or directory"));
}

// JUCE's launch functions run a shell command line on Linux; links and files are opened only here.
TEST (UrlLauncherUse, NoCodeCallsTheFrameworksLaunchFunctions)
{
    const juce::File sources (FERRIN_SOURCE_DIR);
    // Without this check a wrong path would give the loop no files, and the test would pass having
    // read nothing.
    ASSERT_TRUE (sources.isDirectory());
    for (const auto& entry : juce::RangedDirectoryIterator (sources, true, "*.cpp;*.h"))
    {
        const auto text = entry.getFile().loadFileAsString();
        // Plain text is searched, so a mention in a comment fails as well. This test holds the
        // names itself and has to stay outside the searched folder.
        for (const auto* name : { "launchInDefaultBrowser", "openDocument", "revealToUser", "startAsProcess" })
            EXPECT_FALSE (text.contains (name)) << entry.getFile().getFullPathName() << " calls " << name;
    }
}
