#include "jobs/disk_write_failure.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

juce::String whyFileNotWritten (const juce::File& file, const juce::Result& status)
{
    const auto folder = file.getParentDirectory();
    const auto said = status.failed() && status.getErrorMessage().isNotEmpty() ? " (" + status.getErrorMessage() + ")" : juce::String();
    juce::String cause;
    if (! folder.isDirectory())
        cause = "the folder " + folder.getFullPathName().quoted() + " does not exist" + said;
    // Asked of the system itself: juce::File::hasWriteAccess says yes to the superuser, whom a
    // read-only file system or an immutable folder still stops.
    else if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        cause = "the folder " + folder.getFullPathName().quoted() + " is read-only" + said;
    else if (status.failed() && status.getErrorMessage().isNotEmpty())
        cause = status.getErrorMessage();
    else
        cause = "the file system refused it";
    return file.getFullPathName().quoted() + " could not be written: " + cause;
}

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

juce::Result writeNewFileUnsynced (const juce::File& file, const void* data, size_t size, bool& opened)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    opened = fd >= 0;
    if (! opened)
        return juce::Result::fail (std::strerror (errno));
    const auto* next = static_cast<const char*> (data);
    auto result = juce::Result::ok();
    for (auto left = size; left > 0 && result.wasOk();)
    {
        const auto written = ::write (fd, next, left);
        if (written < 0 && errno != EINTR)
            result = juce::Result::fail (std::strerror (errno));
        else if (written > 0)
        {
            next += written;
            left -= static_cast<size_t> (written);
        }
    }
    if (::close (fd) != 0 && result.wasOk())
        result = juce::Result::fail (std::strerror (errno));
    return result;
}
