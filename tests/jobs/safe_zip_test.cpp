/*
 * Builds archives in memory, hands them to SafeZipArchive, and judges the outcome by both the
 * returned result and what is then on disk. The fixture lays out a target folder with canary files
 * around it. A test that checks for escapes takes a snapshot with remember() before extracting and
 * compares against it with expectOutsideUntouched() afterwards. The listings from tree() mark
 * links and do not descend into them, so a link and a real file of the same name compare as
 * different.
 */
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "base/limits.h"
#include "crafted_zip.h"
#include "jobs/safe_zip.h"
#include "scratch_folder.h"

using norvane::juce_tools::SafeZipArchive;

namespace
{
// Lists everything below the folder as relative paths in one comparable array. Links are named but
// not entered, so a link to a folder adds one line, such as "sub -> link", and none of that
// folder's files.
juce::StringArray tree (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getRelativePathFrom (folder) + (entry.getFile().isSymbolicLink() ? " -> link" : ""));
    // Directory iteration promises no order, so the names are sorted before tests compare them
    // with literal lists.
    names.sort (false);
    return names;
}

// The folder a test extracts into, with canaries beside it: a file, and a sibling folder whose
// name begins with the target's.
struct SafeZip : ::testing::Test
{
    ScratchFolder scratch;
    // Members are initialised in the order they are declared, so scratch must stay above root, and
    // root above target and sibling.
    juce::File root = scratch / "root";
    juce::File target = root.getChildFile ("target");
    // A check that only asks whether a path begins with the target's path would accept this folder
    // too, since "target2" begins with "target".
    juce::File sibling = root.getChildFile ("target2");
    juce::File outside = scratch / "outside";

    void SetUp() override
    {
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (sibling.createDirectory());
        ASSERT_TRUE (outside.createDirectory());
        ASSERT_TRUE (sibling.getChildFile ("keep.txt").replaceWithText ("keep"));
        ASSERT_TRUE (root.getChildFile ("canary.txt").replaceWithText ("canary"));
        ASSERT_TRUE (outside.getChildFile ("precious.txt").replaceWithText ("precious"));
    }

    // Filled by remember(). Until then both are empty, and expectOutsideUntouched() would fail
    // because the fixture's own canaries are missing from them.
    juce::StringArray beforeRoot, beforeOutside;
    void remember()
    {
        beforeRoot = tree (root);
        beforeOutside = tree (outside);
    }

    // Nothing appeared, changed or vanished outside the target folder.
    void expectOutsideUntouched (const char* what)
    {
        // The target and its contents are taken out of both listings, as extraction may change
        // those. The slash in "target/" matters: it keeps "target2/keep.txt" in the comparison.
        auto now = tree (root);
        now.removeString ("target");
        // Runs backwards because removing an item moves the later ones down by one.
        for (int i = now.size(); --i >= 0;)
            if (now[i].startsWith ("target/"))
                now.remove (i);
        auto before = beforeRoot;
        for (int i = before.size(); --i >= 0;)
            if (before[i].startsWith ("target/"))
                before.remove (i);
        before.removeString ("target");
        EXPECT_EQ (now, before) << what;
        EXPECT_EQ (tree (outside), beforeOutside) << what;
        // The listings hold names only, so a canary overwritten in place would pass them; its text
        // has to be compared as well.
        EXPECT_EQ (root.getChildFile ("canary.txt").loadFileAsString(), "canary") << what;
        EXPECT_EQ (sibling.getChildFile ("keep.txt").loadFileAsString(), "keep") << what;
        EXPECT_EQ (outside.getChildFile ("precious.txt").loadFileAsString(), "precious") << what;
    }
};
} // namespace

TEST_F (SafeZip, ExtractsFoldersAndFilesWithBackslashesReadAsSlashes)
{
    // Only "empty/" is listed as a folder, so "a", "a/b" and "f" have to come from the paths of
    // the files. The third value of an entry chooses between deflated and stored.
    const auto bytes = crafted_zip::zip ({ { "a/b/c.txt", "one" }, { "a\\d.txt", "two", false }, { "empty/", "" }, { "e.txt", "" }, { "f/g.txt", std::string (300000, 'g') } });
    SafeZipArchive archive (bytes);
    ASSERT_TRUE (archive.isOk()) << archive.getStatus().getErrorMessage();
    const auto result = archive.extractTo (target);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (tree (target), juce::StringArray ({ "a", "a/b", "a/b/c.txt", "a/d.txt", "e.txt", "empty", "f", "f/g.txt" }));
    EXPECT_EQ (target.getChildFile ("a/b/c.txt").loadFileAsString(), "one");
    EXPECT_EQ (target.getChildFile ("a/d.txt").loadFileAsString(), "two");
    EXPECT_EQ (target.getChildFile ("f/g.txt").getSize(), 300000);

    std::vector<uint8_t> content;
    // Entries are numbered in archive order, so index 0 is "a/b/c.txt".
    ASSERT_TRUE (archive.readEntry (0, content).wasOk());
    EXPECT_EQ (std::string (content.begin(), content.end()), "one");

    // A second extraction finds every file in place and writes over none of them.
    const auto again = archive.extractTo (target);
    EXPECT_TRUE (again.failed());
    EXPECT_TRUE (again.getErrorMessage().contains ("already exists")) << again.getErrorMessage();
    EXPECT_EQ (target.getChildFile ("a/b/c.txt").loadFileAsString(), "one");
}

TEST_F (SafeZip, HostileArchivesAreRefusedAndNothingOutsideTheTargetChanges)
{
    const std::string hundredMegabytes (100 << 20, '\0');
    // One body of 10485760 bytes. A thousand entries sharing it declare 10485760000 bytes, under
    // the archive-wide cap of 17179869184, so the overlap is what gets refused; two thousand
    // declare 20971520000 and meet the cap first.
    const crafted_zip::Entry tenMegabytes { "body", std::string (10 << 20, '\0') };
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        // A fragment the message must contain, not the whole message. It ties each case to its own
        // reason, so a refusal on other grounds does not pass.
        const char* error;
    } cases[] {
        { "parent", crafted_zip::zip ({ { "ok.txt", "fine" }, { "../evil.txt", "x" } }), "\"../evil.txt\" (its path holds \"..\")" },
        { "parent inside", crafted_zip::zip ({ { "a/../../evil.txt", "x" } }), "\"a/../../evil.txt\"" },
        { "backslash parent", crafted_zip::zip ({ { "..\\evil.txt", "x" } }), "\"..\\evil.txt\"" },
        { "absolute", crafted_zip::zip ({ { "/abs/evil.txt", "x" } }), "\"/abs/evil.txt\" (its path is absolute)" },
        { "home", crafted_zip::zip ({ { "~/evil.txt", "x" } }), "\"~/evil.txt\" (it starts with \"~\")" },
        { "dot", crafted_zip::zip ({ { "./evil.txt", "x" } }), "\"./evil.txt\"" },
        { "sibling sharing the prefix", crafted_zip::zip ({ { "../target2/evil.txt", "x" } }), "\"../target2/evil.txt\"" },
        { "two refused", crafted_zip::zip ({ { "../a.txt", "x" }, { "/b.txt", "x" } }), "\"../a.txt\" (its path holds \"..\"), \"/b.txt\"" },
        { "symbolic link and a file through it",
          crafted_zip::zip ({ { "link", "../../outside", false, std::nullopt, true }, { "link/evil.txt", "x" } }),
          "symbolic link: \"link\"" },
        { "name not UTF-8", crafted_zip::zip ({ { "a\xdf", "x" } }), "name is not UTF-8 text" },
        // JUCE's own check lets the overlong zero through, and then copies the name past its block.
        { "name with an overlong zero", crafted_zip::zip ({ { "take\xc0\x80one, a name that goes on for a while.wav", "x" } }), "name is not UTF-8 text" },
        { "two entries of one name", crafted_zip::zip ({ { "a.txt", "first" }, { "a.txt", "second" } }), "two entries named \"a.txt\"" },
        { "one name by either slash", crafted_zip::zip ({ { "a/b.txt", "first" }, { "a\\b.txt", "second" } }), "two entries named" },
        { "10 bytes declared, 100 MB inflated", crafted_zip::zip ({ { "bomb.bin", hundredMegabytes, true, 10 } }),
          "\"bomb.bin\" inflates to more than the 10 bytes it declares" },
        { "almost 4 GB declared", crafted_zip::zip ({ { "big.bin", "tiny", true, 0xFFFFFFF0u } }), "\"big.bin\" declares 4294967280 bytes" },
        { "fewer bytes than declared", crafted_zip::zip ({ { "short.bin", "tiny", true, 100 } }), "inflates to 4 bytes, not the 100" },
        { "overlapping entries", crafted_zip::sharedBodyZip (tenMegabytes, 1000), "share compressed data" },
        { "over the archive-wide cap", crafted_zip::sharedBodyZip (tenMegabytes, 2000), "declare 20971520000 bytes, more than the 17179869184" },
        { "over the entry cap", crafted_zip::zip (std::vector<crafted_zip::Entry> (norvane::juce_tools::maxZipEntries + 1, { "", "", false })),
          "holds 20001 entries" },
    };

    for (const auto& c : cases)
    {
        remember();
        // Set up before the archive is opened, so that opening, extracting and reading all come
        // under the memory limit.
        AllocationProbe probe;
        SafeZipArchive archive (c.bytes);
        // A refusal may come on opening or only on extraction; either one supplies the error to
        // check.
        auto result = archive.isOk() ? archive.extractTo (target) : archive.getStatus();
        std::vector<uint8_t> content;
        for (int i = 0; i < archive.getNumEntries(); ++i)
            (void) archive.readEntry (i, content); // refused or not: the memory it takes is what counts
        // The limit is 8388608 bytes, less than one shared body of 10485760, so inflating even a
        // single such entry whole into memory would exceed it.
        EXPECT_LT (probe.peakBytes(), size_t (8) << 20) << c.what;

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.error)) << c.what << ": " << result.getErrorMessage();
        // Holds even where a harmless entry comes first, as "ok.txt" does before "../evil.txt": a
        // bad path has to be found before anything is written.
        EXPECT_EQ (tree (target), juce::StringArray()) << c.what;
        expectOutsideUntouched (c.what);
        // Gives the next case an empty target. Passing false keeps the deletion from following
        // links, so a link left behind would go without taking the canaries in outside with it.
        target.deleteRecursively (false);
        target.createDirectory();
    }
}

TEST_F (SafeZip, NoWriteGoesThroughALinkAlreadyInTheTarget)
{
    // One link leads to a folder and one to a file, both standing in the target before any archive
    // is extracted.
    ASSERT_TRUE (juce::File::createSymbolicLink (target.getChildFile ("sub"), outside.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (target.getChildFile ("precious.txt"), outside.getChildFile ("precious.txt").getFullPathName(), false));
    remember();

    // The three names cover a file beneath the linked folder, a file in place of the linked file,
    // and a file in place of the linked folder.
    for (const auto* name : { "sub/evil.txt", "precious.txt", "sub" })
    {
        SafeZipArchive archive (crafted_zip::zip ({ { name, "overwritten" } }));
        const auto result = archive.extractTo (target);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (juce::String ("\"") + name + "\"")) << result.getErrorMessage();
        expectOutsideUntouched (name);
    }
    // Both names still carry the link mark, so the links were neither removed nor replaced by real
    // files.
    EXPECT_EQ (tree (target), juce::StringArray ({ "precious.txt -> link", "sub -> link" }));
}

TEST_F (SafeZip, AFailedEntryLeavesNoPartialFile)
{
    const std::string big (3 << 20, 'z');
    // The entry declares 1048576 bytes but inflates to 3145728, so the excess can only show while
    // its content is being inflated, after "good.txt" has been dealt with.
    SafeZipArchive archive (crafted_zip::zip ({ { "good.txt", "fine" }, { "bad.bin", big, true, 1 << 20 } }));
    ASSERT_TRUE (archive.isOk());
    const auto result = archive.extractTo (target);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("\"bad.bin\" inflates to more than")) << result.getErrorMessage();
    // A failure part way does not undo earlier entries: "good.txt" stays, and only the failing
    // file must be gone.
    EXPECT_EQ (tree (target), juce::StringArray ({ "good.txt" }));
}

TEST_F (SafeZip, AnEntryWhoseCrcDiffersIsNeitherReadNorExtracted)
{
    // Sizes all fit; one bit of the stored content differs from what the CRC-32 was taken of.
    const std::string content (100000, 'c');
    for (const bool deflated : { false, true })
    {
        SCOPED_TRACE (deflated ? "deflated" : "stored");
        // Stored, so the content stands in the archive byte for byte, where withFlippedBit() can
        // find and alter it.
        auto bytes = crafted_zip::zip ({ { "good.txt", "fine" }, { "bad.bin", content, false } });
        if (deflated)
        {
            // A deflated body whose CRC-32 was taken of other bytes than it inflates to.
            auto other = content;
            // One changed byte is enough to give a different CRC-32, while the length stays the
            // same and the size checks still pass.
            other[777] = 'd';
            bytes = crafted_zip::zip ({ { "good.txt", "fine" }, { "bad.bin", content, true, std::nullopt, false, norvane::computeCrc32 (0, other.data(), other.size()) } });
        }
        else
        {
            bytes = crafted_zip::withFlippedBit (bytes, content, 777);
        }
        SafeZipArchive archive (bytes);
        ASSERT_TRUE (archive.isOk()) << archive.getStatus().getErrorMessage();

        // Starts with one byte in it, so the later check for empty shows that a failed read clears
        // the caller's buffer.
        std::vector<uint8_t> read { 1 };
        const auto result = archive.readEntry (1, read);
        EXPECT_TRUE (result.getErrorMessage().startsWith ("The archive entry \"bad.bin\" is damaged: its CRC-32 is ")) << result.getErrorMessage();
        EXPECT_TRUE (read.empty());
        // Damage counts per entry: the archive still opens, and its intact entry can be read.
        EXPECT_TRUE (archive.readEntry (0, read).wasOk());

        // Without this the second round would stop at "good.txt", which already exists from the
        // first. The folder is not made again here, so extractTo() has to create it.
        target.deleteRecursively();
        const auto extracted = archive.extractTo (target);
        EXPECT_TRUE (extracted.getErrorMessage().startsWith ("The archive entry \"bad.bin\" is damaged")) << extracted.getErrorMessage();
        EXPECT_EQ (tree (target), juce::StringArray ({ "good.txt" }));
    }
}

TEST_F (SafeZip, ArchivesThatAreNoZipsHaveNoEntries)
{
    // No bytes, 16 bytes of text, and 1048576 zero bytes: each opens without error and simply has
    // no entries.
    for (const auto& bytes : { juce::MemoryBlock(), juce::MemoryBlock ("not a zip at all", 16), juce::MemoryBlock (1 << 20, true) })
    {
        SafeZipArchive archive (bytes);
        EXPECT_TRUE (archive.isOk());
        EXPECT_EQ (archive.getNumEntries(), 0);
    }
    // A file that does not exist is different: its status is a failure, though the entry count is
    // again 0.
    SafeZipArchive missing (scratch / "missing.zip");
    EXPECT_TRUE (missing.getStatus().failed());
    EXPECT_EQ (missing.getNumEntries(), 0);
}

TEST_F (SafeZip, AnArchiveOfAsManyEntriesAsAllowedWithRealNamesIsRead)
{
    // The largest package a user may meet: every entry a sample of a project folder.
    std::vector<crafted_zip::Entry> entries;
    // Exactly the limit, so the cap must be inclusive. Every name is distinct, with a hundred
    // takes to a folder: number 250 becomes "Samples/Session 2/take 250.wav".
    for (int i = 0; i < ferrin::limits::zipEntries; ++i)
        entries.push_back ({ "Samples/Session " + std::to_string (i / 100) + "/take " + std::to_string (i) + ".wav", "RIFF", false });
    SafeZipArchive archive (crafted_zip::zip (entries));
    ASSERT_TRUE (archive.isOk()) << archive.getStatus().getErrorMessage();
    EXPECT_EQ (archive.getNumEntries(), ferrin::limits::zipEntries);
    std::vector<uint8_t> last;
    // Reading the last entry shows that the whole directory was taken in, not just its beginning.
    EXPECT_TRUE (archive.readEntry (archive.getNumEntries() - 1, last).wasOk());
    EXPECT_EQ (last, (std::vector<uint8_t> { 'R', 'I', 'F', 'F' }));
}
