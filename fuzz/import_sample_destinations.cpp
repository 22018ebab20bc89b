// Texts of a backup archive's manifest (payload name, sample file name) become device paths of the
// import dialog: every destination must be a clean absolute device path under the folder it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jobs/samples_in_container_list.h"

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void checkCleanPath (const juce::String& path, const juce::String& under)
{
    check (path.startsWith (under));
    check (path.startsWith ("/") && ! path.endsWith ("/"));
    for (const auto& part : juce::StringArray::fromTokens (path.substring (1), "/", {}))
    {
        check (part.isNotEmpty() && part != "." && part != "..");
        for (auto c : part)
            check (c >= 0x20 && c != 0x7f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The payload name, then the sample's file name, split at the first zero byte.
    const auto text = archiveText (std::string (reinterpret_cast<const char*> (data), size));
    const auto payload = text.upToFirstOccurrenceOf (juce::String::charToString (0), false, false);
    const auto fileName = text.fromFirstOccurrenceOf (juce::String::charToString (0), false, false);

    const auto folder = "/" + toDevicePathComponent (payload) + "/";
    SampleRow row;
    row.fileName = fileName;
    for (bool imported : { true, false })
        for (bool ownPaths : { true, false })
        {
            row.import = imported;
            const auto destination = sampleDestination (row, ownPaths, "projects", folder);
            checkCleanPath (destination, imported && ! ownPaths ? "/projects" + folder : juce::String ("/"));
        }
    return 0;
}
