/*
 * Creates a file with plain POSIX calls and writes one memory block into it in a loop; the first
 * failure becomes the result, and an opened descriptor is closed either way.
 */
#include "jobs/disk_write_failure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

juce::Result writeNewFileUnsynced (const juce::File& file, const void* data, size_t size, bool& opened)
{
    // O_EXCL makes the call fail when something already has this name, so no existing file is
    // overwritten.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    opened = fd >= 0;
    if (! opened)
        return juce::Result::fail (std::strerror (errno));
    const auto* next = static_cast<const char*> (data);
    auto result = juce::Result::ok();
    for (auto left = size; left > 0 && result.wasOk();)
    {
        // A short write moves on by what was taken: 100 of 300 bytes leaves 200. An interrupted
        // call changes nothing and is simply tried again.
        const auto written = ::write (fd, next, left);
        if (written < 0 && errno != EINTR)
            result = juce::Result::fail (std::strerror (errno));
        else if (written > 0)
        {
            next += written;
            left -= static_cast<size_t> (written);
        }
    }
    // Closing can still report a write error; it counts only when no earlier failure is held.
    if (::close (fd) != 0 && result.wasOk())
        result = juce::Result::fail (std::strerror (errno));
    return result;
}
