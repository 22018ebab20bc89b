#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

// The small JSON document a device keeps beside a slot's payload ("<slot path>/.metadata"):
// the samples a project uses, by hash and size, and a sound's tags and voice type.
struct SampleReference
{
    int64_t hash = 0;
    int64_t size = 0;

    bool operator== (const SampleReference&) const = default;
};

struct TagmaskSrc
{
    int offset = 0;
    int size = 0;
    int count = 0;

    bool operator== (const TagmaskSrc&) const = default;
};

struct ProjectMetadata
{
    std::string metaversion;
    std::optional<std::vector<SampleReference>> sampleReferences;
    std::optional<std::vector<std::string>> soundTags;
    std::optional<TagmaskSrc> tagmaskSrc;
    std::optional<std::string> voiceType;
};

// Reads a parsed document; anything that is not an object gives an empty record. An element of
// "sample_references" that is not an object names no sample and is skipped.
ProjectMetadata parseProjectMetadata (const juce::var& json);
