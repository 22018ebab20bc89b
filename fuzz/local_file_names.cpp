// Arbitrary names and paths from a device as computer file names: whatever a device lists, the file
// the program makes stays inside the folder it is put in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device_api/device_charset.h"
#include "jobs/local_file_names.h"

namespace
{
const juce::File& downloadFolder()
{
    static const juce::File folder ("/nonexistent-ferrin-fuzz/downloads");
    return folder;
}

void mustStayInside (const juce::File& file)
{
    if (! file.isAChildOf (downloadFolder()))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Names reach the program through the device charset, one byte per character.
    const auto deviceName = fromDeviceCharset (std::string (reinterpret_cast<const char*> (data), size));

    const auto name = localNameFromDevice (deviceName);
    if (name.containsAnyOf ("/\\") || name == "." || name == "..")
        __builtin_trap();
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            __builtin_trap();
    if (name.isNotEmpty())
    {
        mustStayInside (nonexistentFileIn (downloadFolder(), name, ".wav"));
        mustStayInside (downloadFolder().getChildFile ("./" + name));
    }

    // A device path as the folders below the download folder, as the backup and the empty-folder
    // jobs make them.
    const auto relative = localRelativePathFromDevice (deviceName);
    if (relative.isNotEmpty())
        mustStayInside (literalChildFile (downloadFolder(), relative));
    return 0;
}
