/*
 * Checks how project JSON becomes ProjectMetadata when members are missing, of another type or out
 * of range. Each text passes through the bounded JSON parser first, so text that is not JSON is
 * covered as well. An absent optional member stays unset, whereas a list or object member of the
 * wrong type is set but empty.
 */
#include <gtest/gtest.h>

#include "jobs/project_metadata.h"
#include "services/bounded_json.h"

namespace
{
ProjectMetadata parse (const char* text)
{
    return parseProjectMetadata (norvane::juce_tools::parseJsonBounded (text));
}
} // namespace

TEST (ProjectMetadata, SampleReferences)
{
    using References = std::optional<std::vector<SampleReference>>;
    // The references are optional so that a missing key (nullopt) can be told from a key with an
    // empty or unusable list. A missing size reads as 0, a size given as text is converted, and
    // numbers beyond 64 bits are clamped: 1e30 becomes the largest int64_t.
    const struct
    {
        const char* text;
        References references;
    } cases[] {
        { R"({ "sample_references": [ { "hash": 1234, "size": 48000 } ] })", std::vector<SampleReference> { { 1234, 48000 } } },
        { R"({ "sample_references": [ { "hash": 1234 } ] })", std::vector<SampleReference> { { 1234, 0 } } },
        { R"({ "sample_references": [] })", std::vector<SampleReference> {} },
        { R"({ "metaversion": "1" })", std::nullopt },
        { R"({ "sample_references": 5 })", std::vector<SampleReference> {} },
        // Elements that are not objects name no sample; full 32-bit values stay intact.
        { R"({ "sample_references": [ 7, "x", { "hash": 4294967295, "size": "12" }, null ] })",
          std::vector<SampleReference> { { 4294967295LL, 12 } } },
        { R"({ "sample_references": [ { "hash": 1e30, "size": -1e30 } ] })",
          std::vector<SampleReference> { { std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text).sampleReferences, c.references) << c.text;
}

TEST (ProjectMetadata, OtherMembers)
{
    // Numbers are accepted where text is expected: 3 becomes "3", and the tag 2 becomes "2". The
    // members left out of tagmask_src read as 0.
    const auto m = parse (R"({ "metaversion": 3, "tagmask_src": { "count": 3 }, "sound_tags": [ "a", 2 ], "voice_type": 2 })");
    EXPECT_EQ (m.metaversion, "3");
    EXPECT_EQ (m.tagmaskSrc, std::optional<TagmaskSrc> (TagmaskSrc { 0, 0, 3 }));
    EXPECT_EQ (m.soundTags, std::optional<std::vector<std::string>> (std::vector<std::string> { "a", "2" }));
    EXPECT_EQ (m.voiceType, std::optional<std::string> ("2"));
    EXPECT_FALSE (m.sampleReferences);

    EXPECT_EQ (parse (R"({ "tagmask_src": { "offset": 1, "size": 2, "count": 3 } })").tagmaskSrc,
               std::optional<TagmaskSrc> (TagmaskSrc { 1, 2, 3 }));
    EXPECT_EQ (parse (R"({ "tagmask_src": [1, 2] })").tagmaskSrc, std::optional<TagmaskSrc> (TagmaskSrc {}));
    EXPECT_EQ (parse (R"({ "sound_tags": "x" })").soundTags, std::optional<std::vector<std::string>> (std::vector<std::string> {}));

    // An array, a bare number, broken text and no text all give metadata with nothing set, without
    // an error to handle.
    for (const auto* notAnObject : { "[1, 2]", "12", "not json", "" })
    {
        const auto empty = parse (notAnObject);
        EXPECT_EQ (empty.metaversion, "");
        EXPECT_FALSE (empty.sampleReferences || empty.soundTags || empty.tagmaskSrc || empty.voiceType) << notAnObject;
    }
}
