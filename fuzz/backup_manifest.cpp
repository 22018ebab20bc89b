// Arbitrary bytes as a backup archive (its manifest and entries) and as the manifest's JSON text.
#include <cstddef>
#include <cstdint>

#include "jobs/backup_container.h"
#include "jobs/manifest_archive.h"
#include "jobs/safe_zip.h"
#include "services/bounded_json.h"

using norvane::cloud::model::parseContainer;

namespace
{
// A container read from anywhere is written as JSON that reads back to the same container.
void checkRoundTrip (const juce::var& json)
{
    using namespace norvane::cloud::model;
    const auto container = parseContainer (json);
    const auto text = containerToJson (container);
    const auto again = norvane::juce_tools::parseJsonBounded (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    if (! again.isObject() || parseContainer (again) != container)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // readManifest takes only UTF-8 text; other bytes still must parse without harm.
    const auto* text = reinterpret_cast<const char*> (data);
    const auto json = norvane::juce_tools::parseJsonBounded (juce::String::fromUTF8 (text, static_cast<int> (size)));
    if (juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
        checkRoundTrip (json);
    else
        parseContainer (json);

    // The readers behind the whole-archive checks: an entry read whole is what it declares.
    norvane::juce_tools::SafeZipArchive archive (juce::MemoryBlock (data, size));
    if (! archive.isOk())
        return 0;
    checkRoundTrip (readManifest (archive));
    for (int i = 0; i < std::min (archive.getNumEntries(), 8); ++i)
    {
        if (const auto bytes = readZipEntryBytes (archive, i, 1 << 20); bytes && static_cast<juce::int64> (bytes->size()) != archive.getZipFile().getEntry (i)->uncompressedSize)
            __builtin_trap();
        std::vector<uint8_t> bytes;
        if (archive.readEntry (i, bytes).wasOk() && static_cast<juce::int64> (bytes.size()) != archive.getZipFile().getEntry (i)->uncompressedSize)
            __builtin_trap();
    }
    return 0;
}
