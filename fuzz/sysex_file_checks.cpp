// Arbitrary bytes as a dropped SysEx file and as a zip archive: the checks read only what they
// need and never crash, whatever the bytes declare.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

#include "pages/sysex_file_checks.h"

namespace
{
const juce::File& scratchFile()
{
    static const juce::File file = [] {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fuzz-syx-XXXXXX").getFullPathName().toStdString();
        const int descriptor = mkstemp (pattern.data());
        if (descriptor < 0)
            std::abort();
        ::close (descriptor);
        return juce::File (pattern);
    }();
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const int expectedType = size > 0 ? static_cast<int8_t> (data[0]) : 0;

    isOsSyxHeader (juce::MemoryBlock (data, std::min<size_t> (size, 7)));
    syxMatchesDeviceType (expectedType, bytes);
    zipBytesHoldOsSyx (bytes);

    const auto& file = scratchFile();
    if (! file.replaceWithData (data, size) && size > 0)
        std::abort();
    const auto path = file.getFullPathName();
    const bool os = isOsSyxFile (path);
    if (os != (size >= 7 && data[1] == 0x00 && data[2] == 0x21 && data[3] == 0x7a && data[6] == 0x7f))
        std::abort();
    checkSyxFileForDeviceType (expectedType, path);
    zipHoldsOsSyx (path);
    return 0;
}
