#include "pages/sysex_file_checks.h"

#include <array>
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
constexpr std::array<uint8_t, 3> manufacturerId { 0x00, 0x21, 0x7a };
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

bool hasManufacturerId (const juce::MemoryBlock& data)
{
    if (data.getSize() < 4)
        return false;
    for (size_t i = 0; i < manufacturerId.size(); ++i)
        if (static_cast<uint8_t> (data[i + 1]) != manufacturerId[i])
            return false;
    return true;
}

int deviceTypeOf (const juce::MemoryBlock& data)
{
    return data.getSize() < 5 ? -1 : static_cast<int> (static_cast<int8_t> (data[4]));
}
} // namespace

const char* legacyDeviceTypeName (int type)
{
    static constexpr std::array<const char*, 23> names {
        "Velox MIDI protocol",
        "Quince",
        "Garnet",
        "Jasper",
        "VX-1",
        "Tamarind",
        "Brindle/Keys",
        "Cobalt",
        "Fennel",
        "Sorrel",
        "Marlin",
        "Brindle MKII",
        "Cobalt MKII",
        "Osprey",
        "Fennel MKII",
        "Pebble:One",
        "MIDI RPC",
        "Pebble:Two",
        "Unknown",
        "Fennel +FX",
        "Marlin II",
        "Unknown",
        "Heron",
    };
    return type >= 0 && type < static_cast<int> (names.size()) ? names[static_cast<size_t> (type)] : "Unknown";
}

bool isOsSyxHeader (const juce::MemoryBlock& firstBytes)
{
    if (! hasManufacturerId (firstBytes) || firstBytes.getSize() < osCheckBytes || static_cast<uint8_t> (firstBytes[6]) != 0x7f)
    {
        ferrin::log::info ("Syx was not an Norvane OS");
        return false;
    }
    ferrin::log::info ("Trying to send OS for {}", legacyDeviceTypeName (deviceTypeOf (firstBytes)));
    return true;
}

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

bool syxMatchesDeviceType (int expectedType, const juce::MemoryBlock& data)
{
    if (! hasManufacturerId (data))
    {
        ferrin::log::info ("Couldn't identify");
        return false;
    }
    const auto type = deviceTypeOf (data);
    if (type == expectedType)
    {
        ferrin::log::info ("This syx is for {}.", legacyDeviceTypeName (type));
        return true;
    }
    ferrin::log::info ("This syx is for {}, not {}.", legacyDeviceTypeName (type), legacyDeviceTypeName (expectedType));
    return false;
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
