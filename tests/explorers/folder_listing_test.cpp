// The computer browser's folder listing beside the framework's, whose order and columns it keeps.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "explorers/folder_listing.h"
#include "testing/message_pump.h"
#include "tests/jobs/scratch_folder.h"

namespace
{
using ferrin::testing::pumpUntil;
using FileInfo = FolderListing::FileInfo;

// One row as plain values, with times in milliseconds, so that the defaulted comparison covers
// every column at once.
struct Listed
{
    juce::String name;
    juce::int64 size;
    juce::int64 modified, created;
    bool isDirectory, isReadOnly;
    bool operator== (const Listed&) const = default;
};

// GoogleTest calls this when a comparison fails. It prints only the name, a slash for folders and
// the size, so two rows that differ in a time or in the read-only flag look alike in the message.
void PrintTo (const Listed& l, std::ostream* out)
{
    *out << l.name << (l.isDirectory ? "/" : "") << " " << l.size;
}

// Works for both listings because each offers getNumFiles and getFileInfo with the same FileInfo
// type. The rows are read one call at a time, so the result is one consistent listing only if no
// batch is merged in meanwhile.
template <typename List>
std::vector<Listed> rowsOf (const List& list)
{
    std::vector<Listed> rows;
    for (int i = 0; i < list.getNumFiles(); ++i)
    {
        FileInfo info;
        EXPECT_TRUE (list.getFileInfo (i, info));
        rows.push_back ({ info.filename, info.fileSize, info.modificationTime.toMilliseconds(), info.creationTime.toMilliseconds(),
                          info.isDirectory, info.isReadOnly });
    }
    return rows;
}

// Holds the listing thread in one of its slices until released, so that a scan queued meanwhile
// has certainly not run.
struct ListingThreadHold : juce::TimeSliceClient
{
    // Runs on the listing thread. The negative return value makes the TimeSliceThread drop this
    // client, so a hold blocks for one slice only.
    int useTimeSlice() override
    {
        entered.signal();
        // Waits without a time limit: whoever adds a hold has to signal released, or the thread
        // stays blocked.
        released.wait (-1);
        return -1;
    }
    // entered tells the test that the thread is now blocked; released lets it go on. Waiting for
    // entered is needed because addTimeSliceClient returns before the slice has begun.
    juce::WaitableEvent entered, released;
};

// Records the rows at every change message, for checks on what was shown while a scan ran. The
// rows are read one by one, so the scan's thread is held meanwhile: a batch merged in halfway
// through the reading would mix two listings.
struct ChangeLog : juce::ChangeListener
{
    ChangeLog (FolderListing& l, juce::TimeSliceThread& t) : listing (l), scanThread (t) { listing.addChangeListener (this); }
    // Uses the listing through a reference, so the log has to be declared after the listing and
    // thus be destroyed before it.
    ~ChangeLog() override { listing.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ListingThreadHold hold;
        scanThread.addTimeSliceClient (&hold);
        EXPECT_TRUE (hold.entered.wait (10000));
        std::vector<juce::String> names;
        for (const auto& row : rowsOf (listing))
            names.push_back (row.name);
        // Taken before the release, so that the names and the loading flag describe the same
        // moment.
        shown.push_back ({ std::move (names), listing.isStillLoading() });
        // Must come before the removal: removeTimeSliceClient waits for a running slice of that
        // client to end, and this one ends only after the signal. After the removal the hold can
        // go out of scope.
        hold.released.signal();
        scanThread.removeTimeSliceClient (&hold);
    }

    struct Shown
    {
        std::vector<juce::String> names;
        bool loading;
    };
    FolderListing& listing;
    juce::TimeSliceThread& scanThread;
    std::vector<Shown> shown;
};

class FolderListingTest : public ::testing::Test
{
protected:
    FolderListingTest()
    {
        folder = scratch / "folder";
        folder.createDirectory();
        thread.startThread();
    }

    // Runs before the members are destroyed, so the thread has ended, or had 10 seconds to do so,
    // by the time the scratch folder goes.
    ~FolderListingTest() override { thread.stopThread (10000); }

    juce::File makeFile (const juce::String& name, int bytes = 1)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (juce::String::repeatedString ("x", bytes));
        return file;
    }

    // Pumps messages until the scan has ended with the given number of rows. The count alone would
    // not do, since a scan still running could pass through that number on its way to more.
    bool listed (FolderListing& listing, int rows)
    {
        return pumpUntil ([&] { return ! listing.isStillLoading() && listing.getNumFiles() == rows; });
    }

    // What the framework's own listing shows of the folder.
    std::vector<Listed> frameworkRows (const juce::FileFilter* filter, bool ignoreHidden)
    {
        juce::DirectoryContentsList theirs (filter, thread);
        // Set before the folder, so that the scan started by setDirectory already follows the
        // flag.
        theirs.setIgnoresHiddenFiles (ignoreHidden);
        theirs.setDirectory (folder, true, true);
        // The framework's listing also fills on the time-slice thread, so its rows are complete
        // only once loading has ended.
        EXPECT_TRUE (pumpUntil ([&] { return ! theirs.isStillLoading(); }));
        return rowsOf (theirs);
    }

    ScratchFolder scratch;
    juce::File folder;
    juce::TimeSliceThread thread { "listing test" };
};

// Takes the framework's listing as the expected result instead of a fixed table. Sizes depend on
// the length of the name, for example 5 * 37 = 185 bytes for "a.wav", so a size shown beside the
// wrong name is likely to be noticed.
TEST_F (FolderListingTest, RowsAndColumnsMatchTheFrameworkListing)
{
    // Natural order of digits, case-insensitive letters, folders among the files, hidden entries,
    // sizes, a read-only file.
    for (const auto* name : { "take 10.wav", "take 9.wav", "Take 100.wav", "b.aif", "a.wav", "Zed", "readme", ".hidden.wav", "kick.WAV",
                              "snare 2.wav", "snare 12.wav", "snare 1.wav", "ü.wav", "z.wav" })
        makeFile (name, juce::String (name).length() * 37);
    for (const auto* name : { "Drums", "drums 2", "ambience", ".cache" })
        folder.getChildFile (name).createDirectory();
    folder.getChildFile ("readme").setReadOnly (true);

    // The second pattern is for folders and lets all of them through, so filtered listings still
    // mix folders with files.
    const juce::WildcardFileFilter wavs ("*.wav", "*", "wav files");
    const struct
    {
        const juce::FileFilter* filter;
        bool ignoreHidden;
    } cases[] = { { nullptr, true }, { nullptr, false }, { &wavs, true }, { &wavs, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.filter != nullptr ? "wav filter" : "no filter") + (c.ignoreHidden ? ", hidden ignored" : ", hidden shown"));
        const auto expected = frameworkRows (c.filter, c.ignoreHidden);
        // Guards against two empty or nearly empty listings agreeing with each other.
        ASSERT_GT (expected.size(), 5u);

        FolderListing ours (c.filter, thread);
        ours.setIgnoresHiddenFiles (c.ignoreHidden);
        ours.setDirectory (folder, true, true);
        ASSERT_TRUE (listed (ours, static_cast<int> (expected.size())));
        EXPECT_EQ (rowsOf (ours), expected);
        for (int i = 0; i < ours.getNumFiles(); ++i)
        {
            // Checks that getFile uses the same index as getFileInfo: row i has to lead to the
            // file whose name is shown in row i.
            EXPECT_EQ (ours.getFile (i), folder.getChildFile (expected[static_cast<size_t> (i)].name));
            EXPECT_TRUE (ours.contains (folder.getChildFile (expected[static_cast<size_t> (i)].name)));
        }
    }
    folder.getChildFile ("readme").setReadOnly (false);
}

// Needs a file system that tells upper and lower case apart, since "a.wav" and "A.wav" would
// otherwise be one file and four rows would not appear.
TEST_F (FolderListingTest, NamesThatOrderEquallyKeepOneOrder)
{
    // The natural order ignores case: the characters decide, the same on every scan.
    for (const auto* name : { "a.wav", "A.wav", "b.wav", "B.wav" })
        makeFile (name);
    for (int scan = 0; scan < 2; ++scan)
    {
        FolderListing listing (nullptr, thread);
        listing.setDirectory (folder, true, true);
        ASSERT_TRUE (listed (listing, 4));
        std::vector<juce::String> names;
        for (const auto& row : rowsOf (listing))
            names.push_back (row.name);
        // Letters are compared without case first, and the characters only break ties. Ordering by
        // characters alone would give A, B, a, b.
        EXPECT_EQ (names, (std::vector<juce::String> { "A.wav", "a.wav", "B.wav", "b.wav" }));
    }
}

TEST_F (FolderListingTest, LargeFolderIsShownSortedWhileItIsScanned)
{
    constexpr int count = 3000;
    // Creates f2999 first and f0 last, so that a listing in order of creation would not pass as
    // sorted.
    for (int i = count; --i >= 0;)
        makeFile ("f" + juce::String (i));

    FolderListing listing (nullptr, thread);
    // Attached before setDirectory, so that the first batches of the scan are recorded too.
    ChangeLog log (listing, thread);
    listing.setDirectory (folder, true, true);
    ASSERT_TRUE (listed (listing, count));
    // The listing may be complete before its last change message has been delivered; the checks
    // below need that message in the log.
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());

    // Every row shown at any time is in order, and no row once shown goes away while the scan runs.
    ASSERT_FALSE (log.shown.empty());
    // Collects every name shown so far. A later listing with fewer names has lost a row: once f0
    // and f1 have been shown, a listing of f1 alone has 1 name against 2 and fails.
    std::set<juce::String> seen;
    for (const auto& shown : log.shown)
    {
        EXPECT_TRUE (std::is_sorted (shown.names.begin(), shown.names.end(),
                                     [] (const auto& a, const auto& b) { return a.compareNatural (b) < 0; }));
        EXPECT_GE (shown.names.size(), seen.size());
        seen.insert (shown.names.begin(), shown.names.end());
    }
    EXPECT_EQ (seen.size(), static_cast<size_t> (count));
    EXPECT_FALSE (log.shown.back().loading);
    EXPECT_EQ (log.shown.back().names.size(), static_cast<size_t> (count));
    EXPECT_EQ (log.shown.back().names.front(), "f0");
    // f2999 is last only in natural order; compared as plain text, "f999" would come after it.
    EXPECT_EQ (log.shown.back().names.back(), "f" + juce::String (count - 1));
}

TEST_F (FolderListingTest, RescanKeepsTheRowsUntilTheNewListingIsComplete)
{
    makeFile ("one.wav");
    makeFile ("two.wav");
    FolderListing listing (nullptr, thread);
    listing.setDirectory (folder, true, true);
    ASSERT_TRUE (listed (listing, 2));

    // Attached after the first scan has ended, so that the log covers the rescan.
    ChangeLog log (listing, thread);
    folder.getChildFile ("one.wav").deleteFile();
    makeFile ("three.wav");
    makeFile ("four.wav");
    ListingThreadHold hold;
    // With the thread held, the rescan can be queued but not run, which makes the two checks after
    // refresh independent of timing. The hold is not removed by hand: its return value takes it
    // off the thread before the scan that follows can finish.
    thread.addTimeSliceClient (&hold);
    ASSERT_TRUE (hold.entered.wait (10000));
    listing.refresh();
    EXPECT_TRUE (listing.isStillLoading());
    EXPECT_EQ (rowsOf (listing).size(), 2u);
    hold.released.signal();
    ASSERT_TRUE (listed (listing, 3));
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());

    // While loading, the old rows have to be shown unchanged, the deleted "one.wav" included, and
    // no mixture of old and new.
    for (const auto& shown : log.shown)
        if (shown.loading)
            EXPECT_EQ (shown.names, (std::vector<juce::String> { "one.wav", "two.wav" }));
    EXPECT_EQ (log.shown.back().names, (std::vector<juce::String> { "four.wav", "three.wav", "two.wav" }));
    EXPECT_FALSE (listing.contains (folder.getChildFile ("one.wav")));
    EXPECT_TRUE (listing.contains (folder.getChildFile ("four.wav")));
}

TEST_F (FolderListingTest, AnotherFolderEmptiesAtOnceAndAStoppedScanLeavesNothing)
{
    for (int i = 0; i < 500; ++i)
        makeFile ("old " + juce::String (i));
    const auto other = scratch / "other";
    other.createDirectory();
    other.getChildFile ("new.wav").replaceWithText ("x");

    FolderListing listing (nullptr, thread);
    listing.setDirectory (folder, true, true);
    ASSERT_TRUE (listed (listing, 500));

    listing.refresh(); // stopped by the next folder before it ends, or not: nothing of it may stay
    // The thread is held until the rows have been read: the scan of a folder of one file may
    // otherwise have listed it already.
    ListingThreadHold hold;
    thread.addTimeSliceClient (&hold);
    ASSERT_TRUE (hold.entered.wait (10000));
    listing.setDirectory (other, true, true);
    // Read without pumping messages: setDirectory itself has to clear the 500 rows, so that rows
    // of the old folder are not shown under the new one.
    EXPECT_EQ (listing.getNumFiles(), 0);
    EXPECT_EQ (listing.getDirectory(), other);
    hold.released.signal();
    ASSERT_TRUE (listed (listing, 1));
    // Gives a late message from the stopped scan the chance to arrive; the count is then checked
    // again, because leftover rows would show only now.
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (listing.getNumFiles(), 1);
    EXPECT_EQ (listing.getFile (0), other.getChildFile ("new.wav"));
    // An index past the end gives an empty File, and a negative one makes getFileInfo return
    // false.
    EXPECT_EQ (listing.getFile (1), juce::File());
    FileInfo info;
    EXPECT_FALSE (listing.getFileInfo (-1, info));

    // A folder that has gone empties the listing.
    other.deleteRecursively();
    // No messages are pumped before the checks, so refresh has to notice the missing folder and
    // empty the listing before it returns.
    listing.refresh();
    EXPECT_FALSE (listing.isStillLoading());
    EXPECT_EQ (listing.getNumFiles(), 0);
}

TEST_F (FolderListingTest, HiddenFilesAndEntryKindsFollowTheFlags)
{
    makeFile (".hidden");
    makeFile ("shown");
    folder.getChildFile ("sub").createDirectory();

    FolderListing listing (nullptr, thread);
    EXPECT_TRUE (listing.ignoresHiddenFiles());
    listing.setDirectory (folder, true, true);
    ASSERT_TRUE (listed (listing, 2));
    // Changing the flag has to start a new scan by itself, as neither refresh nor setDirectory is
    // called here.
    listing.setIgnoresHiddenFiles (false);
    EXPECT_FALSE (listing.ignoresHiddenFiles());
    ASSERT_TRUE (listed (listing, 3));
    // The same folder with other flags is scanned again. The flags stand for folders and files, in
    // that order: files alone are ".hidden" and "shown", so 2 rows, and folders alone are "sub",
    // so 1.
    listing.setDirectory (folder, false, true);
    ASSERT_TRUE (listed (listing, 2));
    listing.setDirectory (folder, true, false);
    ASSERT_TRUE (listed (listing, 1));
    EXPECT_EQ (listing.getFile (0), folder.getChildFile ("sub"));
}

TEST_F (FolderListingTest, ANameStartingWithATildeIsTheFileInTheFolder)
{
    // The framework's getChildFile would read these as home folders, so they are made by path.
    const auto inFolder = [this] (const char* name) { return juce::File (folder.getFullPathName() + "/" + name); };
    for (const auto* name : { "~", "~root" })
        ASSERT_TRUE (inFolder (name).replaceWithText ("x"));
    FolderListing listing (nullptr, thread);
    listing.setDirectory (folder, true, true);
    ASSERT_TRUE (listed (listing, 2));
    for (int i = 0; i < 2; ++i)
    {
        // A name resolved as a home folder would have another parent, so this shows that getFile
        // joins the folder and the name literally.
        EXPECT_EQ (listing.getFile (i).getParentDirectory(), folder);
        EXPECT_TRUE (listing.getFile (i).existsAsFile());
        EXPECT_TRUE (listing.contains (listing.getFile (i)));
    }
    // "~" is a prefix of "~root" and sorts before it, which puts "~root" in row 1.
    EXPECT_EQ (listing.getFile (1), inFolder ("~root"));
    // contains must refuse both a name that is not in the listing and a path outside the listed
    // folder.
    EXPECT_FALSE (listing.contains (inFolder ("~other")));
    EXPECT_FALSE (listing.contains (scratch / "~root"));
}
} // namespace
