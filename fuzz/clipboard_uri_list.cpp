// Arbitrary clipboard content through the file-list reader, as text/uri-list and as plain text.
// Every path taken must be absolute UTF-8 without NUL and without an empty, "." or ".." part, and
// a list written from the taken paths must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "explorers/clipboard_file_list.h"

namespace
{
void check (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        const bool acceptable = path.startsWithChar ('/') && ! path.containsChar (0) && ! path.contains ("//")
            && ! path.contains ("/./") && ! path.contains ("/../") && ! path.endsWith ("/.")
            && ! path.endsWith ("/..") && ! path.endsWithChar ('/');
        if (! acceptable)
        {
            std::fprintf (stderr, "taken: %s\n", path.toRawUTF8());
            std::abort();
        }
    }
    const auto written = makeFileUriList (paths).toStdString();
    if (readClipboardFileList (written.data(), written.size(), true) != paths)
    {
        std::fprintf (stderr, "the written list reads differently\n");
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    check (readClipboardFileList (text, size, true));
    check (readClipboardFileList (text, size, false));
    return 0;
}
