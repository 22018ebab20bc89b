#include "jobs/job_input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Large enough that reading costs little, small enough that a stop is seen within a moment.
constexpr size_t inputReadStep = size_t (1) << 20;

juce::String inputFileRefusal (const juce::File& file, const struct stat& info, int64_t cap)
{
    if (! S_ISREG (info.st_mode))
        return "The file " + file.getFullPathName() + " is not a regular file";
    if (static_cast<int64_t> (info.st_size) > cap)
        return "The file " + file.getFullPathName() + " holds " + juce::String (static_cast<juce::int64> (info.st_size))
            + " bytes, more than the " + juce::String (static_cast<juce::int64> (cap)) + " allowed";
    return {};
}

// Why the file could not be looked at or opened, from the errno of that call. A link is told by
// where it leads: that it leads nowhere is what the user can mend, not that the file is missing.
juce::String whyInputFileIsUnreadable (const juce::File& file)
{
    const auto error = errno;
    struct stat link
    {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &link) == 0 && S_ISLNK (link.st_mode))
    {
        if (error == ELOOP)
            return file.getFullPathName().quoted() + " is a link that leads nowhere: its links lead round in a circle";
        if (error == ENOENT || error == ENOTDIR)
            return file.getFullPathName().quoted() + " is a link that leads nowhere";
    }
    if (error == ENOENT || error == ENOTDIR)
        return "The file " + file.getFullPathName() + " does not exist";
    return "The file " + file.getFullPathName() + " cannot be read: " + juce::String (std::strerror (error));
}
} // namespace

juce::String whyInputFileIsRefused (const juce::File& file, int64_t cap)
{
    struct stat info
    {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return whyInputFileIsUnreadable (file);
    return inputFileRefusal (file, info, cap);
}

juce::String whyInputFileCannotBeRead (const juce::File& file, int64_t cap)
{
    if (auto refused = whyInputFileIsRefused (file, cap); refused.isNotEmpty())
        return refused;
    // Only a regular file gets here, so the open cannot block or touch a device.
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return whyInputFileIsUnreadable (file);
    ::close (descriptor);
    return {};
}

bool isInputFileGone (const juce::File& file)
{
    struct stat info
    {};
    return file.getFullPathName().isEmpty() || (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

juce::Result readInputFile (const juce::File& file, int64_t cap, std::vector<uint8_t>& out, const std::function<bool()>& shouldStop)
{
    out.clear();
    if (const auto refused = whyInputFileIsRefused (file, cap); refused.isNotEmpty())
        return juce::Result::fail (refused);

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return juce::Result::fail (whyInputFileIsUnreadable (file));

    auto result = juce::Result::ok();
    struct stat info
    {};
    if (::fstat (descriptor, &info) != 0)
        result = juce::Result::fail (whyInputFileIsUnreadable (file));
    else if (const auto refused = inputFileRefusal (file, info, cap); refused.isNotEmpty())
        result = juce::Result::fail (refused);

    if (result.wasOk())
    {
        // The size is what the file held at the check; it may grow or shrink while it is read. One
        // byte of room beyond it lets the last read find the end without growing the buffer.
        out.reserve (static_cast<size_t> (info.st_size) + 1);
        for (;;)
        {
            if (shouldStop && shouldStop())
            {
                result = juce::Result::fail ("Stopped while reading the file " + file.getFullPathName());
                break;
            }
            const auto before = out.size();
            auto step = std::min<size_t> (inputReadStep, static_cast<size_t> (cap) + 1 - before);
            if (out.capacity() > before)
                step = std::min (step, out.capacity() - before);
            out.resize (before + step);
            const auto n = ::read (descriptor, out.data() + before, step);
            if (n < 0 && errno == EINTR)
            {
                out.resize (before);
                continue;
            }
            if (n < 0)
            {
                result = juce::Result::fail (whyInputFileIsUnreadable (file));
                break;
            }
            out.resize (before + static_cast<size_t> (n));
            if (n == 0)
                break;
            if (static_cast<int64_t> (out.size()) > cap)
            {
                result = juce::Result::fail ("The file " + file.getFullPathName() + " grew beyond the "
                                             + juce::String (static_cast<juce::int64> (cap)) + " bytes allowed while it was read");
                break;
            }
        }
    }
    ::close (descriptor);
    if (result.failed())
        out = {};
    return result;
}
