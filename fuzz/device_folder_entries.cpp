// Arbitrary bytes as a device's folder listing, walked as the delete and move jobs walk it.
//
// The input is the payload of a sample file-system listing answer. Every entry the walk keeps must
// name a place directly inside the listed folder: the joined path starts with the folder and "/",
// and what follows is one name that is neither empty, "." nor "..", without a "/".

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "device_link/messages/all_messages.h"
#include "jobs/device_folder_walk.h"

namespace
{
void check (bool condition, const char* what, const juce::String& path)
{
    if (condition)
        return;
    std::fprintf (stderr, "%s: %s\n", what, path.toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Header: sequence number, answered sequence number, the listing answer's id.
    const uint8_t header[] { 0x40, 0x01, 0x00, 0x01, norvane::MidiRpcFsSampleReadDirResponse::commandId };
    std::vector<uint8_t> bytes (std::begin (header), std::end (header));
    bytes.resize (sizeof (header) + size);
    if (size > 0)
        std::memcpy (bytes.data() + sizeof (header), data, size);
    norvane::MidiRpcFsSampleReadDirResponse::Data entries;
    try
    {
        entries = norvane::MidiRpcFsSampleReadDirResponse (norvane::MidiRpcMessage (bytes)).getData();
    }
    catch (const std::exception&)
    {
        return 0; // a payload the reader refuses never reaches a job
    }

    for (const juce::String folder : { "/", "/a", "/a/b" })
        for (const auto& entry : entries)
        {
            const auto name = device_folder_walk::entryName (entry, folder, "Fuzz");
            if (! name.has_value())
                continue;
            const auto path = device_folder_walk::childPath (folder, *name);
            const auto prefix = folder == "/" ? folder : folder + "/";
            check (path.startsWith (prefix), "outside the folder", path);
            const auto rest = path.substring (prefix.length());
            check (rest.isNotEmpty() && rest != "." && rest != "..", "not an entry", path);
            check (! rest.containsChar ('/'), "deeper than one name", path);
            (void) device_folder_walk::isFolder (entry);
        }
    return 0;
}
