// Computer folders read with the file system's own bytes: what JUCE's walk finds, in its order, and
// names that are not valid UTF-8 reported instead of becoming files.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/utf8_text.h"
#include "jobs/computer_folder_walk.h"
#include "tests/jobs/raw_named_file.h"
#include "tests/jobs/scratch_folder.h"

namespace
{
// The mark U+FFFD twice, as the listing shows one mark for each byte that is not valid UTF-8: C0
// 80 becomes two, a lone E9 one.
const juce::String twoReplacements = juce::String::repeatedString (juce::String::charToString (0xfffd), 2);

// The folders above the file are made first, so "Sub/Deeper/e.wav" needs no setup of its own.
juce::File makeFileIn (const juce::File& folder, const juce::String& relative)
{
    const auto file = folder.getChildFile (relative);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}
} // namespace

// Both walks run over one tree for every mix of wildcard, kind of entry and recursion, so a
// failure is told apart by its trace.
TEST (ComputerFolderWalk, FindsWhatJucesWalkFindsInItsOrder)
{
    ScratchFolder scratch;
    const auto root = scratch / "tree";
    for (const auto* relative : { "a.wav", "b.txt", "Sub/c.WAV", "Sub/d.wav", "Sub/Deeper/e.wav", ".hidden/f.wav", ".g.wav" })
        makeFileIn (root, relative);
    // juce::File::getChildFile would take this name for another user's home folder.
    RawNamedFile tilde (root, "~home.wav");
    // Without this file the lookup by name at the end would fail for a reason that has nothing to
    // do with the walk.
    ASSERT_TRUE (tilde.made);
    // No file leads to this folder, so only a search for directories can bring it up.
    root.getChildFile ("Empty").createDirectory();

    for (const auto& wildcard : { juce::String ("*"), juce::String ("*.wav;*.aif"), juce::String ("*.txt") })
        for (const int what : { (int) juce::File::findFiles, (int) juce::File::findDirectories, (int) juce::File::findFilesAndDirectories,
                                juce::File::findFiles | juce::File::ignoreHiddenFiles })
            for (const bool recursive : { true, false })
            {
                SCOPED_TRACE (wildcard + " " + juce::String (what) + (recursive ? " recursive" : ""));
                const auto found = findComputerFiles (root, what, recursive, wildcard);
                // JUCE's walk, with the patterns matched without regard to case as the program
                // matches file kinds ("c.WAV" is a WAV).
                auto expected = root.findChildFiles (what, recursive, "*");
                juce::StringArray patterns;
                // "*.wav;*.aif" becomes two patterns, while "*" stays a single one.
                patterns.addTokens (wildcard, ";", "");
                // Folder names are held to the patterns as well: "Sub" matches "*" but is dropped
                // for "*.wav".
                expected.removeIf ([&patterns] (const juce::File& f) {
                    return std::none_of (patterns.begin(), patterns.end(),
                                         [&f] (const juce::String& p) { return f.getFileName().matchesWildcard (p.trim(), true); });
                });
                // Every name in this tree is valid UTF-8, so nothing may be reported.
                EXPECT_TRUE (found.unrepresentable.isEmpty());
                // Order is compared for each recursive walk and for the pattern list; "*" and
                // "*.txt" in one folder compare only the number of files.
                if (recursive || wildcard.containsChar (';'))
                    EXPECT_EQ (found.files, expected);
                else // JUCE's own single-pattern match of one folder ignores case; the sets agree here
                    EXPECT_EQ (found.files.size(), expected.size());
            }

    // A name that starts with "~" stays in its folder.
    const auto listed = listComputerFolder (root);
    const auto home = std::find_if (listed.begin(), listed.end(), [] (const auto& e) { return e.name == "~home.wav"; });
    // A missing entry has to end the test here, as the next lines read through the iterator.
    ASSERT_NE (home, listed.end());
    EXPECT_EQ (home->file.getParentDirectory(), root);
    EXPECT_TRUE (home->file.existsAsFile());
}

// The tree holds one ordinary file, a file and a folder with bad bytes in their names, and a file
// inside that folder.
TEST (ComputerFolderWalk, NamesThatAreNotValidUtf8AreShownAndReportedButNeverBecomeFiles)
{
    ScratchFolder scratch;
    const auto root = scratch / "tree";
    makeFileIn (root, "a.wav");
    RawNamedFile file (root, "take\xc0\x80one, a name that runs on for a while.wav");
    RawNamedFile folder (root, "caf\xe9", true);
    ASSERT_TRUE (file.made && folder.made);
    // The path is joined from raw bytes, since no juce::File can name the folder. It needs the
    // folder to exist and, being declared later, is destroyed before it.
    RawNamedFile inside (folder.path + "/inner.wav", false);
    ASSERT_TRUE (inside.made);

    const auto listed = listComputerFolder (root);
    // The listing does not go down into folders, so "inner.wav" is not among the three.
    ASSERT_EQ (listed.size(), 3u);
    int unrepresentable = 0;
    for (const auto& e : listed)
    {
        EXPECT_TRUE (holdsValidText (e.name)) << e.name;
        if (! e.isRepresentable())
            ++unrepresentable;
    }
    EXPECT_EQ (unrepresentable, 2);
    const auto shownFile = "take" + twoReplacements + "one, a name that runs on for a while.wav";
    const auto entry = std::find_if (listed.begin(), listed.end(), [&] (const auto& e) { return e.name == shownFile; });
    ASSERT_NE (entry, listed.end());
    // Size and kind are still read for an entry that cannot become a file.
    EXPECT_EQ (entry->size, 4);
    EXPECT_FALSE (entry->isDirectory);

    // The folder is reported although the search is for "*.wav" files, because nothing below it
    // can be reached. "inner.wav" is therefore neither found nor reported by itself.
    const auto found = findComputerFiles (root, juce::File::findFiles, true, "*.wav");
    EXPECT_EQ (found.files, juce::Array<juce::File> { root.getChildFile ("a.wav") });
    auto reported = found.unrepresentable;
    // Sorted so that the comparison does not hang on the order of the walk: "caf" comes before
    // "take".
    reported.sort (false);
    const auto prefix = root.getFullPathName() + "/";
    EXPECT_EQ (reported, juce::StringArray (prefix + "caf" + juce::String::charToString (0xfffd), prefix + shownFile));
    for (const auto& path : reported)
        EXPECT_TRUE (holdsValidText (path));
}

TEST (ComputerFolderWalk, SymbolicLinksAreFollowedAsAsked)
{
    ScratchFolder scratch;
    const auto root = scratch / "tree";
    makeFileIn (root, "Sub/a.wav");
    // The link lies in "Sub" and leads back to the root above it, which makes a path without end:
    // Sub/loop/Sub/loop and so on.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Sub").getChildFile ("loop"), true));

    // Links are followed here, yet "a.wav" must come up once and not again through the loop.
    const auto once = findComputerFiles (root, juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);
    EXPECT_EQ (once.files.size(), 1);
    const auto never = findComputerFiles (root, juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (never.files.size(), 1);
    const auto dirs = findComputerFiles (root, juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (dirs.files.size(), 2); // Sub and the link itself, not walked into

    // A link is described by what it leads to, one that leads nowhere by itself.
    const auto other = scratch / "other";
    ASSERT_TRUE (other.createDirectory());
    // The target is never created, so the link "gone.wav" leads nowhere but must still be listed.
    ASSERT_TRUE (other.getChildFile ("nowhere").createSymbolicLink (other.getChildFile ("gone.wav"), true));
    ASSERT_TRUE (root.createSymbolicLink (other.getChildFile ("tree"), true));
    struct Case
    {
        juce::File folder;
        juce::String name;
        bool isDirectory;
    };
    for (const auto& c : { Case { root.getChildFile ("Sub"), "loop", true }, Case { other, "tree", true }, Case { other, "gone.wav", false } })
    {
        const auto listed = listComputerFolder (c.folder);
        const auto entry = std::find_if (listed.begin(), listed.end(), [&c] (const auto& e) { return e.name == c.name; });
        ASSERT_NE (entry, listed.end()) << c.name;
        EXPECT_EQ (entry->isDirectory, c.isDirectory) << c.name;
    }
}
