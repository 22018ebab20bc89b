/*
 * Checks how lists of file paths become clipboard text and come back, first on plain bytes, then
 * over the X11 clipboard. The clipboard test is one TEST_F that calls the free functions below in
 * a fixed order, mostly with a sentinel list of our own copied in between, so that a change of
 * owner can be seen. xclip, run as a child process, plays the other application, either reading
 * our list or offering one; without /usr/bin/xclip the test is skipped.
 */
#include <gtest/gtest.h>

#include "explorers/clipboard_file_list.h"
#include "explorers/x11_selection.h"
#include "jobs/private_temp_folder.h"
#include "testing/child_program.h"
#include "testing/message_pump.h"

#include <X11/Xlib.h>

namespace
{
// A juce::String of UTF-8 bytes (in a StringArray initializer a CharPointer_UTF8 decays to Latin-1 text).
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

using ferrin::testing::pumpUntil;

juce::StringArray read (const std::string& text, bool isUriList) { return readClipboardFileList (text.data(), text.size(), isUriList); }

// Another X client on the clipboard: xclip in the foreground, serving one target from a file until
// it loses the clipboard or is stopped.
class OtherClient
{
public:
    // The content has to be in the file before xclip starts and reads it. started tells that the
    // process was launched, not that it owns the clipboard yet; filesOnceOtherClientOwns() waits
    // for that.
    OtherClient (const std::string& content, const juce::String& target)
    {
        file.replaceWithData (content.data(), content.size());
        started = process.start (juce::StringArray { "xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file.getFullPathName() },
                                 ferrin::testing::ChildProgram::Capture::nothing);
    }

    ~OtherClient()
    {
        process.kill();
        file.deleteFile();
    }

    bool started = false;

private:
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-clip", ".txt");
    ferrin::testing::ChildProgram process;
};

// What xclip reads from the clipboard as one target.
juce::String readWithOtherClient (const juce::String& target)
{
    ferrin::testing::ChildProgram process;
    if (! process.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard", "-t", target },
                         ferrin::testing::ChildProgram::Capture::outputAndErrors))
        return "<xclip did not start>";
    // Read to the end before waiting: a child whose output pipe is full cannot finish. Errors are
    // captured too, so a complaint by xclip shows up in the failed comparison.
    const auto output = process.readAllOutput();
    process.waitForEnd();
    return output;
}

// The clipboard's list once the other client has taken it from our sentinel: xclip offers its one
// target beside "TARGETS", our own list offers more.
juce::StringArray filesOnceOtherClientOwns()
{
    // The result is ignored: if xclip never takes over, the caller's comparison of the list fails.
    // An empty optional from targets() just means another try.
    pumpUntil ([] {
        const auto targets = X11Selection::targets();
        return targets && targets->size() == 2;
    });
    return getFilesFromClipboard();
}

class ClipboardWithOtherClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::File ("/usr/bin/xclip").existsAsFile() == false)
            GTEST_SKIP() << "xclip is not installed (scripts/build installs it)";
        ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
    }
};

TEST (ClipboardFileList, NulSeparatedListHasOneNulAfterEachUtf8Path)
{
    EXPECT_EQ (toNulSeparatedFileList ({}).getSize(), 0u);
    const auto block = toNulSeparatedFileList ({ "/a", utf8 ("/M\xc3\xbcsik") });
    // Eleven bytes: "/a" and its NUL make 3; the second path takes 7, as its umlaut is two bytes,
    // and its NUL makes 8. The length is passed because the block has a NUL in the middle.
    EXPECT_EQ (block, juce::MemoryBlock ("/a\0/M\xc3\xbcsik\0", 11));
}

TEST (ClipboardFileList, ReaderTakesOnlyLocalAbsoluteWellEncodedPaths)
{
    struct Case
    {
        std::string text;
        bool isUriList;
        juce::StringArray paths;
    };
    const Case cases[] {
        { "file:///a/b%20c.wav\r\nfile://localhost/d\r\n# comment\r\n\r\n", true, { "/a/b c.wav", "/d" } },
        { "FILE:///upper\n", true, { "/upper" } },
        { "file:///M%C3%BCsik/%25\n", true, { utf8 ("/M\xc3\xbcsik/%") } },
        { "file:///line%0Afeed", true, { "/line\nfeed" } },
        { "http://host/x\nfile://remote/x\nftp:///x\nfile:relative\nfile://localhostx/y\n", true, {} },
        { "/plain/path\nrelative/path\n~/home\n", true, {} }, // plain paths are no URIs
        { "/plain/path\r\nrelative/path\n~/home\nfile:///uri\n", false, { "/plain/path", "/uri" } },
        { "file:///a/../etc\nfile:///a/./b\nfile:///a//b\n/..\n/.\nfile:///\n/\nfile:///a/\n", true, { "/a" } },
        { "file:///bad%2\nfile:///bad%zz\nfile:///bad%\nfile:///nul%00x\nfile:///notutf8%FF\nfile:///ok%2f\n", true, { "/ok" } },
        // Overlong forms and surrogates, which JUCE's own UTF-8 check lets through.
        { "file:///a%C0%AF\nfile:///b%E0%80%80\n/c\xe0\x80\x80\nfile:///d%ED%A0%80\n/e\n", false, { "/e" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (read (c.text, c.isUriList), c.paths);
    }

    const std::string tooLarge (maxClipboardFileListBytes + 1, '/');
    EXPECT_TRUE (read (tooLarge, false).isEmpty());
}

TEST (ClipboardFileList, UriListWriterAndReaderAgree)
{
    // These hold characters that mean something in a URI or in a list of lines, such as blank,
    // percent, line feed, hash and question mark. The literal is split before "e" because a hex
    // escape takes in the hex digits that follow it, and "e" is one.
    const juce::StringArray paths { "/with blanks/a b.wav", "/100%/x", utf8 ("/\xe6\x97\xa5\xe6\x9c\xac/Gr\xc3\xb6\xc3\x9f"
                                                                             "e"),
                                    "/line\nfeed", "/" + juce::String::repeatedString ("n", 300), "/#hash?query&;" };
    const auto list = makeFileUriList (paths).toStdString();
    EXPECT_EQ (list.find_first_of (" \n%") != std::string::npos, true);
    EXPECT_EQ (read (list, true), paths);
    EXPECT_EQ (makeFileUriList ({ "/a b" }), "file:///a%20b\r\n");
}

void ownListsRoundTripInOrder()
{
    const juce::StringArray paths { "/music/one.wav", "/music/two.aif", "/music/three.flac" };
    ASSERT_TRUE (copyFilesToClipboard (paths));
    EXPECT_EQ (getFilesFromClipboard(), paths);

    // None of these files need exist. Read as lines of text, the path with the line feed would
    // come back as "/line", with "feed.wav" dropped as relative, so our own list has to travel in
    // a form that keeps line feeds.
    const juce::StringArray awkward { "/with blanks/a b.wav", "/100%/x", utf8 ("/M\xc3\xbcsik/Gr\xc3\xb6\xc3\x9f"
                                                                               "e.wav"),
                                      "/line\nfeed.wav", "/long/" + juce::String::repeatedString (utf8 ("\xc3\xa9"), 260) };
    ASSERT_TRUE (copyFilesToClipboard (awkward));
    EXPECT_EQ (getFilesFromClipboard(), awkward);

    ASSERT_TRUE (copyFilesToClipboard ({}));
    EXPECT_TRUE (getFilesFromClipboard().isEmpty());
}

void anotherClientReadsOurListAsUrisAndAsText()
{
    const juce::StringArray paths { "/music/a b.wav", utf8 ("/M\xc3\xbcsik/x%.wav"), "/c" };
    ASSERT_TRUE (copyFilesToClipboard (paths));
    EXPECT_EQ (readWithOtherClient ("text/uri-list"), makeFileUriList (paths));
    EXPECT_EQ (readWithOtherClient ("UTF8_STRING"), paths.joinIntoString ("\n"));
    EXPECT_TRUE (readWithOtherClient ("TARGETS").contains ("text/uri-list"));
}

void listsOfAnotherClientAreReadAsUrisOrAsText()
{
    {
        OtherClient other ("file:///home/u/a%20b.wav\r\nfile:///home/u/M%C3%BCsik%0A.wav\r\nfile:///c\r\n", "text/uri-list");
        ASSERT_TRUE (other.started);
        EXPECT_EQ (filesOnceOtherClientOwns(), (juce::StringArray { "/home/u/a b.wav", utf8 ("/home/u/M\xc3\xbcsik\n.wav"), "/c" }));
    }
    // Takes the clipboard back, since the wait for two targets tells the owners apart by count
    // alone.
    ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
    {
        OtherClient other ("/home/u/plain one.wav\n/home/u/two.wav\n", "UTF8_STRING");
        ASSERT_TRUE (other.started);
        EXPECT_EQ (filesOnceOtherClientOwns(), (juce::StringArray { "/home/u/plain one.wav", "/home/u/two.wav" }));
    }
}

void hostileListsGiveOnlyTheAcceptableEntries()
{
    std::string megabyte = "http://host/a\r\nfile://remote/b\r\nrelative/c\r\nfile:///x/../etc/passwd\r\nfile:///ok/first\r\n";
    // Each filler line has 218 bytes and a broken escape, so over 5000 entries are refused between
    // the two good ones. Finding /ok/last, the final line, shows that the list was read to its
    // end, past one megabyte.
    while (megabyte.size() < 1100 * 1024)
        megabyte += "file:///junk/%zz" + std::string (200, 'j') + "\r\n";
    megabyte += "file:///ok/last\r\n";

    OtherClient other (megabyte, "text/uri-list");
    ASSERT_TRUE (other.started);
    EXPECT_EQ (filesOnceOtherClientOwns(), (juce::StringArray { "/ok/first", "/ok/last" }));
}
// A client that takes the clipboard and never answers: a paste gives up with an empty list.
void anOwnerThatNeverAnswersGivesNothing()
{
    // A connection of its own makes this a separate X client. Its events are never read, so a
    // request for the clipboard's content stays unanswered.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, XInternAtom (display, "CLIPBOARD", False), window, CurrentTime);
    // Waits until the server has handled the calls so far; without it the read below could still
    // find the former owner.
    XSync (display, False);
    EXPECT_TRUE (getFilesFromClipboard().isEmpty());
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

// One test, so that no other process of this suite takes the display's clipboard in between.
TEST_F (ClipboardWithOtherClient, RoundTripsThroughTheXSelection)
{
    {
        SCOPED_TRACE ("OwnListsRoundTripInOrder");
        // A failed ASSERT in a called function ends that function, not this test, so the sentinel
        // copies between the calls give the next one a known clipboard.
        ownListsRoundTripInOrder();
    }
    ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
    {
        SCOPED_TRACE ("AnotherClientReadsOurListAsUrisAndAsText");
        anotherClientReadsOurListAsUrisAndAsText();
    }
    ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
    {
        SCOPED_TRACE ("ListsOfAnotherClientAreReadAsUrisOrAsText");
        listsOfAnotherClientAreReadAsUrisOrAsText();
    }
    ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
    {
        SCOPED_TRACE ("HostileListsGiveOnlyTheAcceptableEntries");
        hostileListsGiveOnlyTheAcceptableEntries();
    }
    {
        SCOPED_TRACE ("AnOwnerThatNeverAnswersGivesNothing");
        anOwnerThatNeverAnswersGivesNothing();
    }
    ASSERT_TRUE (copyFilesToClipboard ({ "/ferrin-sentinel" }));
}

} // namespace
