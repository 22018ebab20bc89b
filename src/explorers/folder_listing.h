#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "jobs/computer_folder_walk.h"

// One folder of the computer, listed on a background thread in the order of the framework's file
// browser on this system (natural order of the names, folders among the files) and read by the computer file
// table. It serves the framework listing's calls, but lists in time proportional to the folder's
// size: the framework's own list compares each new entry with every earlier one and sorts again
// after each, which takes minutes for a folder of tens of thousands of files. The folder is read
// with the file system's own bytes (ComputerFolderReader): a name that is not valid UTF-8 is listed
// with its malformed bytes shown as U+FFFD, and has no file.
//
// A new folder shows its entries while the scan runs, sorted batches merged in as they come. A
// rescan of the folder shown keeps the rows shown until the new listing is complete, then swaps it
// in at once. Each change is announced with a change message; the last one comes after
// isStillLoading has turned false.
//
// Message thread, except the scan, which runs on the given thread and consults the filter there.
// The entries are read under the listing's own lock.
class FolderListing : public juce::ChangeBroadcaster,
                      private juce::TimeSliceClient,
                      private juce::AsyncUpdater
{
public:
    struct FileInfo : juce::DirectoryContentsList::FileInfo
    {
        bool representable = true;
        bool isRepresentable() const noexcept { return representable; }
    };

    // The filter is not owned and may be null (everything is listed); the thread must be started
    // for anything to be listed.
    FolderListing (const juce::FileFilter* filter, juce::TimeSliceThread& thread);
    ~FolderListing() override;

    const juce::File& getDirectory() const noexcept { return root; }
    // A folder other than the one shown is emptied at once and scanned; the same folder is scanned
    // again only when the kinds of entry asked for change.
    void setDirectory (const juce::File& folder, bool includeDirectories, bool includeFiles);
    void refresh();
    void clear();
    bool isStillLoading() const noexcept { return searching.load(); }

    void setIgnoresHiddenFiles (bool shouldIgnoreHiddenFiles);
    bool ignoresHiddenFiles() const noexcept { return (typeFlags & juce::File::ignoreHiddenFiles) != 0; }

    int getNumFiles() const;
    [[nodiscard]] bool getFileInfo (int index, FileInfo& result) const;
    // Calls visit (index, entry) for each of the rows that the listing holds, in ascending order,
    // under the lock taken once and without copying an entry: a select-all of 50,000 rows that took
    // the lock and copied the entry for each row held the window for tens of milliseconds. `visit`
    // must not call back into the listing.
    void visitRows (const juce::SparseSet<int>& rows, const std::function<void (int, const FileInfo&)>& visit) const;
    // The entry's file in the folder shown; a default file for an index out of range or a name that
    // cannot be represented.
    juce::File getFile (int index) const;
    bool contains (const juce::File& file) const;

    // The listing's order: the framework browser's natural order of the names, and names that
    // order equally (such as "A.wav" and "a.wav") by their characters, so that every scan of a
    // folder gives the same rows.
    static bool comesBefore (const FileInfo& a, const FileInfo& b);

private:
    int useTimeSlice() override;
    void handleAsyncUpdate() override;
    void announceChange();
    void startScan (bool replaceWhenComplete);
    void stopScan();
    // Hands what the scan found to the readers; the last one ends the scan.
    void publish (bool last);
    void setTypeFlags (int newFlags);

    const juce::FileFilter* const filter;
    juce::TimeSliceThread& thread;
    juce::File root;
    int typeFlags = juce::File::ignoreHiddenFiles | juce::File::findFiles;

    mutable juce::CriticalSection lock;
    std::vector<FileInfo> files; // sorted; written under the lock

    // The running scan: used by the thread's slices, and by the message thread only while no
    // slice can run (stopScan waits for a running one).
    struct Scan
    {
        juce::File folder;
        int typeFlags = 0;
        std::unique_ptr<ComputerFolderReader> entries;
        std::vector<FileInfo> found; // not yet handed over
        bool replaceWhenComplete = false;
        juce::uint32 lastPublishMs = 0;
    } scan;

    std::atomic<bool> shouldStop { true }, searching { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderListing)
};
