// Arbitrary drag text through the XML parser into FileList::fromValueTree, then through the two
// routines that prepare a list for sending. Paths that exist are only read (sizes, folder flags);
// existing folders are left out of the expansion, which would walk them (a dropped "/" the whole disk).
// A drag description is text of the program's own writers, so only what JUCE's XML parser is safe
// with is fed: well-formed UTF-8 (it reads past the end of strings made from malformed bytes) that the
// bounded XML parse accepts (a processing instruction after the first element makes
// the parser loop for ever).

#include <cstddef>
#include <cstdint>

#include "base/bounded_xml.h"
#include "base/utf8_text.h"
#include "explorers/file_list.h"
#include "jobs/drag_text.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! isWellFormedUtf8 (data, size))
        return 0;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    if (BoundedXml::parse (text) == nullptr)
        return 0;
    const auto tree = valueTreeFromXmlString (text);
    if (! tree.isValid())
        return 0;
    const auto list = FileList::fromValueTree (tree);
    for (const auto& entry : list.files)
        (void) entry.name.length();
    (void) FileList::existingPaths (list);
    FileList onlyFiles;
    for (const auto& entry : list.files)
        if (! juce::File::isAbsolutePath (entry.path) || ! juce::File (entry.path).isDirectory())
            onlyFiles.files.push_back (entry);
    (void) FileList::expandAndFilter (onlyFiles, "*.none");
    return 0;
}
