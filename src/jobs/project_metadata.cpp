/*
 * Copies a parsed JSON document into a ProjectMetadata key by key. An optional field stays unset
 * when isPresent finds no such key, so a caller can tell a missing list from an empty one.
 */
#include "jobs/project_metadata.h"

#include "jobs/json_values.h"

ProjectMetadata parseProjectMetadata (const juce::var& json)
{
    using ferrin::json::isPresent;
    ProjectMetadata metadata;
    if (! json.isObject())
        return metadata;

    metadata.metaversion = ferrin::json::text (json["metaversion"]).toStdString();
    if (isPresent (json, "sample_references"))
    {
        // Set before the array test, so a present value that is not an array gives an empty list
        // rather than an unset one.
        metadata.sampleReferences.emplace();
        if (const auto* references = json["sample_references"].getArray())
            for (const auto& element : *references)
                if (element.isObject())
                    metadata.sampleReferences->push_back ({ ferrin::json::toInt64 (element["hash"]),
                                                            ferrin::json::toInt64 (element["size"]) });
    }
    if (isPresent (json, "tagmask_src"))
    {
        auto& tagmask = metadata.tagmaskSrc.emplace();
        const auto object = json["tagmask_src"];
        // Each number is read by itself and keeps its 0 when absent: a size of 64 alone gives
        // offset 0 and count 0.
        if (isPresent (object, "size"))
            tagmask.size = ferrin::json::toInt (object["size"]);
        if (isPresent (object, "offset"))
            tagmask.offset = ferrin::json::toInt (object["offset"]);
        if (isPresent (object, "count"))
            tagmask.count = ferrin::json::toInt (object["count"]);
    }
    if (isPresent (json, "sound_tags"))
    {
        metadata.soundTags.emplace();
        // No element is skipped here, unlike the references above, so tags keep their positions in
        // the array.
        if (const auto* tags = json["sound_tags"].getArray())
            for (const auto& tag : *tags)
                metadata.soundTags->push_back (ferrin::json::text (tag).toStdString());
    }
    if (isPresent (json, "voice_type"))
        metadata.voiceType = ferrin::json::text (json["voice_type"]).toStdString();
    return metadata;
}
