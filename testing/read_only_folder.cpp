/*
 * Locks a folder when constructed and unlocks it when destroyed, choosing the means by effective
 * user id: the immutable flag for root, write permission for everyone else.
 */
#include "testing/read_only_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ferrin::testing
{
ReadOnlyFolder::ReadOnlyFolder (const juce::File& f) : folder (f)
{
    if (! folder.createDirectory())
        return;
    if (::geteuid() == 0)
        active = immutable = setImmutable (true);
    else
        active = folder.setReadOnly (true);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Only a lock that this object managed to set is taken off again.
    if (immutable)
        setImmutable (false);
    else if (active)
        folder.setReadOnly (false);
}

bool ReadOnlyFolder::setImmutable (bool on) const
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        // The ioctl sets the whole flag word, so the folder's other flags are carried over.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close (fd);
    return done;
}
} // namespace ferrin::testing
