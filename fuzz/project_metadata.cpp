// Arbitrary text as a slot's ".metadata" document read from a device.
#include <cstddef>
#include <cstdint>

#include "jobs/project_metadata.h"
#include "services/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto json = norvane::juce_tools::parseJsonBounded (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)));
    const auto metadata = parseProjectMetadata (json);
    if (metadata.sampleReferences)
    {
        const auto* array = json["sample_references"].getArray();
        // A missing or non-array member counts as zero, so an engaged but empty list still passes.
        // Three elements may give at most three references.
        if (metadata.sampleReferences->size() > static_cast<size_t> (array != nullptr ? array->size() : 0))
            __builtin_trap();
    }
    // An array, a number or text that failed to parse must leave these four fields unset.
    if (! json.isObject() && (metadata.sampleReferences || metadata.soundTags || metadata.tagmaskSrc || metadata.voiceType))
        __builtin_trap();
    return 0;
}
