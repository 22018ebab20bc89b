#include "explorers/folder_listing.h"

#include "base/thread_checks.h"

#include <algorithm>
#include <iterator>

namespace
{
// A slice gives the thread back this often, so that a stop request never waits long.
constexpr juce::uint32 folderSliceMs = 50;
// While a new folder is scanned, what was found is shown once it is as many entries as are shown
// already (each entry is then merged a bounded number of times), or after this long on a slow disk.
constexpr size_t firstShownBatch = 256;
constexpr juce::uint32 showFoundAfterMs = 250;
} // namespace

FolderListing::FolderListing (const juce::FileFilter* filterToUse, juce::TimeSliceThread& threadToUse)
    : filter (filterToUse), thread (threadToUse)
{
}

FolderListing::~FolderListing()
{
    stopScan();
    cancelPendingUpdate();
}

bool FolderListing::comesBefore (const FileInfo& a, const FileInfo& b)
{
    const auto order = a.filename.compareNatural (b.filename);
    return order != 0 ? order < 0 : a.filename < b.filename;
}

void FolderListing::setDirectory (const juce::File& folder, bool includeDirectories, bool includeFiles)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    jassert (includeDirectories || includeFiles);

    if (folder != root)
    {
        stopScan();
        root = folder;
        {
            const juce::ScopedLock sl (lock);
            files.clear();
        }
        announceChange();
        // Forces the scan below, however the flags compare.
        typeFlags &= ~(juce::File::findDirectories | juce::File::findFiles);
    }

    auto newFlags = typeFlags;
    newFlags = includeDirectories ? (newFlags | juce::File::findDirectories) : (newFlags & ~juce::File::findDirectories);
    newFlags = includeFiles ? (newFlags | juce::File::findFiles) : (newFlags & ~juce::File::findFiles);
    setTypeFlags (newFlags);
}

void FolderListing::setIgnoresHiddenFiles (bool shouldIgnoreHiddenFiles)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    setTypeFlags (shouldIgnoreHiddenFiles ? (typeFlags | juce::File::ignoreHiddenFiles) : (typeFlags & ~juce::File::ignoreHiddenFiles));
}

void FolderListing::setTypeFlags (int newFlags)
{
    if (typeFlags == newFlags)
        return;
    typeFlags = newFlags;
    refresh();
}

void FolderListing::refresh()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    stopScan();
    if (! root.isDirectory())
    {
        clear();
        return;
    }
    // No scan runs now, so the rows can be read without the lock.
    startScan (! files.empty());
}

void FolderListing::clear()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    stopScan();
    bool hadRows = false;
    {
        const juce::ScopedLock sl (lock);
        hadRows = ! files.empty();
        files.clear();
    }
    if (hadRows)
        announceChange();
}

void FolderListing::startScan (bool replaceWhenComplete)
{
    scan.folder = root;
    scan.typeFlags = typeFlags;
    scan.entries.reset();
    scan.found.clear();
    scan.replaceWhenComplete = replaceWhenComplete;
    scan.lastPublishMs = juce::Time::getMillisecondCounter();
    shouldStop = false;
    searching = true;
    thread.addTimeSliceClient (this);
}

void FolderListing::stopScan()
{
    shouldStop = true;
    // Waits for a running slice to return.
    thread.removeTimeSliceClient (this);
    searching = false;
    scan.entries.reset();
    scan.found.clear();
}

int FolderListing::useTimeSlice()
{
    const auto sliceStart = juce::Time::getMillisecondCounter();

    // Opened here rather than by the caller: opening is disk work.
    if (scan.entries == nullptr)
        scan.entries = std::make_unique<ComputerFolderReader> (scan.folder);

    ComputerFolderEntry entry;
    while (! shouldStop.load())
    {
        if (! scan.entries->next (entry))
        {
            publish (true);
            return -1;
        }

        const auto kind = entry.isDirectory ? juce::File::findDirectories : juce::File::findFiles;
        const bool hiddenLeftOut = (scan.typeFlags & juce::File::ignoreHiddenFiles) != 0 && entry.isHidden;
        // The filter is handed a file of the shown name where the real name has no file.
        const auto file = entry.isRepresentable() ? entry.file
                                                  : juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (scan.folder.getFullPathName()) + entry.name);
        if ((scan.typeFlags & kind) != 0 && ! hiddenLeftOut
            && (filter == nullptr || (entry.isDirectory ? filter->isDirectorySuitable (file) : filter->isFileSuitable (file))))
        {
            FileInfo info;
            info.filename = entry.name;
            info.fileSize = entry.size;
            info.modificationTime = entry.modified;
            info.creationTime = entry.created;
            info.isDirectory = entry.isDirectory;
            info.isReadOnly = entry.isReadOnly;
            info.representable = entry.isRepresentable();
            scan.found.push_back (std::move (info));
        }

        const auto now = juce::Time::getMillisecondCounter();
        if (! scan.replaceWhenComplete && ! scan.found.empty()
            && (scan.found.size() >= std::max (firstShownBatch, files.size()) || now - scan.lastPublishMs >= showFoundAfterMs))
            publish (false);
        if (now - sliceStart >= folderSliceMs)
            return 0;
    }
    return -1;
}

void FolderListing::publish (bool last)
{
    std::sort (scan.found.begin(), scan.found.end(), comesBefore);

    // Only this thread writes the rows while it scans, so it reads them without the lock.
    std::vector<FileInfo> shown;
    if (scan.replaceWhenComplete)
    {
        shown = std::move (scan.found);
    }
    else
    {
        shown.reserve (files.size() + scan.found.size());
        std::merge (files.begin(), files.end(), std::make_move_iterator (scan.found.begin()), std::make_move_iterator (scan.found.end()),
                    std::back_inserter (shown), comesBefore);
    }
    scan.found.clear();

    {
        const juce::ScopedLock sl (lock);
        files.swap (shown);
    }
    scan.lastPublishMs = juce::Time::getMillisecondCounter();

    if (last)
    {
        scan.entries.reset();
        searching = false;
    }
    announceChange();
}

void FolderListing::announceChange()
{
    // The change message goes out on the message thread: listeners come and go there.
    triggerAsyncUpdate();
}

void FolderListing::handleAsyncUpdate()
{
    sendSynchronousChangeMessage();
}

int FolderListing::getNumFiles() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (files.size());
}

bool FolderListing::getFileInfo (int index, FileInfo& result) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, files.size()))
        return false;
    result = files[static_cast<size_t> (index)];
    return true;
}

void FolderListing::visitRows (const juce::SparseSet<int>& rows, const std::function<void (int, const FileInfo&)>& visit) const
{
    const juce::ScopedLock sl (lock);
    const auto count = static_cast<int> (files.size());
    for (int r = 0; r < rows.getNumRanges(); ++r)
    {
        const auto range = rows.getRange (r).getIntersectionWith ({ 0, count });
        for (auto index = range.getStart(); index < range.getEnd(); ++index)
            visit (index, files[static_cast<size_t> (index)]);
    }
}

juce::File FolderListing::getFile (int index) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, files.size()) || ! files[static_cast<size_t> (index)].isRepresentable())
        return {};
    // Not getChildFile: that reads a name starting with "~" as a home folder.
    return juce::File (juce::File::addTrailingSeparator (root.getFullPathName()) + files[static_cast<size_t> (index)].filename);
}

bool FolderListing::contains (const juce::File& file) const
{
    if (file.getParentDirectory() != root)
        return false;

    FileInfo wanted {};
    wanted.filename = file.getFileName();
    const juce::ScopedLock sl (lock);
    const auto found = std::lower_bound (files.begin(), files.end(), wanted, comesBefore);
    return found != files.end() && found->filename == wanted.filename;
}
