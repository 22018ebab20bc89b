/*
 * Checks which file names a device takes as they are, by its product family and the extension of
 * the name. Rows name a product type, which is turned into a device id before the question is
 * asked.
 */
#include <gtest/gtest.h>

#include <optional>

#include "jobs/accepted_file_kinds.h"
#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "state/product_types.h"

namespace
{
// Searches backwards through the mapping by trying each possible id, and returns the lowest that
// gives the product type, or nothing.
std::optional<uint8_t> deviceIdOfProductType (int productType)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end for an unknown type.
    for (int id = 0; id < 256; ++id)
        if (productTypeFromDeviceId ((uint8_t) id) == productType)
            return (uint8_t) id;
    return std::nullopt;
}
} // namespace

TEST (AcceptedFileKinds, AProjectOrSoundOfTheDevicesFamilyIsTakenAsItIs)
{
    struct Row
    {
        int productType;
        juce::String name;
        bool accepted;
    };
    const Row rows[] {
        { 14, "Song." + juce::String (fileExtensionFor (14, FileType::project)), true },
        { 14, "Lead." + juce::String (fileExtensionFor (14, FileType::sound)), true },
        { 14, "Beat." + juce::String (fileExtensionFor (14, FileType::kit)), false },
        { 14, "kick.wav", false },
        { 14, juce::String (fileExtensionFor (14, FileType::project)), true }, // no dot: the whole name
        { 47, "Lead." + juce::String (fileExtensionFor (47, FileType::sound)), false },
        { 47, "Song." + juce::String (fileExtensionFor (47, FileType::project)), true },
        // Another family's project is not this device's.
        { 47, "Song." + juce::String (fileExtensionFor (14, FileType::project)), false },
    };
    for (const auto& row : rows)
    {
        const auto id = deviceIdOfProductType (row.productType);
        ASSERT_TRUE (id.has_value()) << row.productType;
        EXPECT_EQ (deviceFamilyAcceptsFile (*id, row.name), row.accepted) << row.productType << " " << row.name;
    }
}
