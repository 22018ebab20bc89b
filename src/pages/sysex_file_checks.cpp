#include "pages/sysex_file_checks.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "base/thread_checks.h"
#include "jobs/safe_zip.h"

namespace
{
constexpr size_t osCheckBytes = 7;   // up to the OS-image mark at byte 6
constexpr size_t typeCheckBytes = 5; // up to the device type at byte 4

juce::String fileNameOf (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFileName();
    return path.fromLastOccurrenceOf ("/", false, false);
}

bool isRegularFile (int descriptor)
{
    struct stat info
    {};
    return ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode);
}

// The first `count` bytes of a regular file (fewer when it is shorter); nothing when the path names
// no regular file or cannot be read. Opening never blocks: a FIFO's open waits for a writer unless
// asked not to, and it is refused right after.
std::optional<juce::MemoryBlock> readFileHead (const juce::String& path, size_t count)
{
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;

    std::optional<juce::MemoryBlock> head;
    if (isRegularFile (descriptor))
    {
        juce::MemoryBlock bytes (count);
        size_t got = 0;
        bool failed = false;
        while (got < count && ! failed)
        {
            const auto n = ::read (descriptor, static_cast<char*> (bytes.getData()) + got, count - got);
            if (n > 0)
                got += static_cast<size_t> (n);
            else if (n == 0)
                break;
            else
                failed = errno != EINTR;
        }
        if (! failed)
        {
            bytes.setSize (got);
            head = std::move (bytes);
        }
    }
    ::close (descriptor);
    return head;
}
} // namespace

std::optional<juce::MemoryBlock> readSyxFileHead (const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return readFileHead (path, osCheckBytes);
}

bool isOsSyxFile (const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto head = readFileHead (path, osCheckBytes);
    if (! head)
    {
        ferrin::log::error ("Failed to open file: {}", fileNameOf (path));
        return false;
    }
    return isOsSyxHeader (*head);
}

bool checkSyxFileForDeviceType (int expectedType, juce::String path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto head = readFileHead (path, typeCheckBytes);
    if (! head)
    {
        ferrin::log::error ("Failed to open file: {}", fileNameOf (path));
        return false;
    }
    return syxMatchesDeviceType (expectedType, *head);
}

namespace
{
bool holdsOsSyxPair (norvane::juce_tools::SafeZipArchive& archive)
{
    if (! archive.isOk() || archive.getNumEntries() != 2)
        return false;
    auto& zip = archive.getZipFile();
    return ferrin::file_kinds::isSysexFile (zip.getEntry (0)->filename) || ferrin::file_kinds::isSysexFile (zip.getEntry (1)->filename);
}
} // namespace

bool zipBytesHoldOsSyx (juce::MemoryBlock archiveBytes)
{
    norvane::juce_tools::SafeZipArchive archive (std::move (archiveBytes));
    return holdsOsSyxPair (archive);
}

bool zipHoldsOsSyx (const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Refuses FIFOs and devices before the archive reader opens the path (without blocking).
    if (! readFileHead (path, 0))
        return false;
    norvane::juce_tools::SafeZipArchive archive { juce::File (path) };
    return holdsOsSyxPair (archive);
}
