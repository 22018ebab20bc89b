/*
 * Turns a failed or doomed write into a sentence for the user, and carries on writes that were cut
 * short. One function explains a failure after the attempt, from the folder's state and the
 * stream's result; another looks for obstacles beforehand and changes nothing on disk. Both test
 * the folder before blaming anything more general, and the first cause found is the only one
 * reported.
 */
#include "base/file_write_failure.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace
{
// The file system's text with what it means to the user, for the causes a user meets.
juce::String causeInWords (const juce::String& said)
{
    // A juce::Result carries a message but no error number, so the cause is recognised by
    // comparing that message with strerror's text for each known error. A message that matches
    // none is returned unchanged.
    const struct
    {
        int error;
        const char* words;
    } known[] = {
        { ENOSPC, "the disk is full" },
        { EDQUOT, "the disk quota is used up" },
        { ENAMETOOLONG, "the name is too long" },
        { EINVAL, "the drive refuses the name" },
        { EILSEQ, "the drive refuses the name" },
        { EROFS, "the drive is read-only" },
        { EACCES, "the folder may not be written to" },
        { EFBIG, "the file is larger than the drive takes" },
    };
    for (const auto& k : known)
        if (said == juce::String (std::strerror (k.error)))
            return juce::String (k.words) + " (" + said + ")";
    return said;
}

// Empty when there is no message, so callers can append it unconditionally.
juce::String said (const juce::Result& status)
{
    return status.failed() && status.getErrorMessage().isNotEmpty() ? " (" + status.getErrorMessage() + ")" : juce::String();
}

// The folder the file would go in, or the nearest one above it that exists.
juce::File nearestExistingFolder (const juce::File& file)
{
    auto folder = file.getParentDirectory();
    // The root is its own parent, which ends the climb even if no folder is found.
    while (! folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    return folder;
}
} // namespace

juce::String whyFileNotWritten (const juce::File& file, const juce::Result& status)
{
    const auto folder = file.getParentDirectory();
    juce::String cause;
    if (! folder.isDirectory())
        cause = "the folder " + folder.getFullPathName().quoted() + " does not exist" + said (status);
    // Asked of the system itself: juce::File::hasWriteAccess says yes to the superuser, whom a
    // read-only file system or an immutable folder still stops.
    else if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        cause = "the folder " + folder.getFullPathName().quoted() + " is read-only" + said (status);
    else if (status.failed() && status.getErrorMessage().isNotEmpty())
        cause = causeInWords (status.getErrorMessage());
    else
        cause = "the file system refused it";
    return file.getFullPathName().quoted() + " could not be written: " + cause;
}

juce::String whyFileCannotBeWritten (const juce::File& file, juce::int64 bytes)
{
    const auto path = file.getFullPathName();
    const auto folder = nearestExistingFolder (file);
    const auto start = file.getFullPathName().quoted() + " cannot be written: ";

    // Each name of the path, and the path itself, as the file system measures them: in bytes.
    const auto nameMax = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails or sets no limit; NAME_MAX then stands in.
    const auto longest = nameMax > 0 ? static_cast<size_t> (nameMax) : static_cast<size_t> (NAME_MAX);
    // Only names below the existing folder are measured. Bytes count, not characters: 200 two-byte
    // letters make 400 bytes, too long where the limit is 255.
    for (auto f = file; f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
        if (const auto length = f.getFileName().getNumBytesAsUTF8(); length > longest)
            return start + "the name is too long (" + juce::String (static_cast<juce::int64> (length)) + " bytes, the drive takes at most "
                + juce::String (static_cast<juce::int64> (longest)) + ")";
    // PATH_MAX includes the terminating null, so a path may hold one byte less.
    if (path.getNumBytesAsUTF8() >= PATH_MAX)
        return start + "the path is too long (" + juce::String (static_cast<juce::int64> (path.getNumBytesAsUTF8())) + " bytes, at most "
            + juce::String (PATH_MAX - 1) + ")";

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return start + "the folder " + folder.getFullPathName().quoted() + " is read-only (" + juce::String (std::strerror (errno)) + ")";

    if (bytes > 0)
        if (const auto free = folder.getBytesFreeOnVolume(); free < bytes)
            return start + "the disk is full: it has " + juce::File::descriptionOfSizeInBytes (free) + " free, and the file needs "
                + juce::File::descriptionOfSizeInBytes (bytes);
    return {};
}

// Progress is read from the stream's position, not from write's result alone. With 100 bytes to
// write, a failed call that advanced 60 leads to another offering the last 40; if that one moves
// nothing, the answer is false. A size of 0 succeeds without calling write.
bool writeContinuing (juce::OutputStream& out, const void* data, size_t size)
{
    const auto start = out.getPosition();
    for (;;)
    {
        const auto before = out.getPosition();
        const auto done = static_cast<size_t> (before - start);
        if (done >= size)
            return true;
        if (out.write (static_cast<const char*> (data) + done, size - done))
            return true;
        if (out.getPosition() == before)
            return false;
    }
}
