/*
 * Checks the keyed hash that turns a machine id into a short key, from the bottom up. The HMAC is
 * first compared with published vectors, then the id hash built on it with reference values, and
 * last the reader that takes the id from a file. An empty text stands for "no id" between the two
 * upper steps: the reader returns it for unusable content, and the hash answers it with "na".
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "services/hmac_sha256.h"
#include "services/machine_guid.h"

namespace
{
// The group size 0 leaves out the blanks JUCE would put between bytes, so 32 bytes give exactly 64
// lower-case digits that can be compared with the vectors.
std::string hex (const std::array<uint8_t, 32>& digest)
{
    return juce::String::toHexString (digest.data(), static_cast<int> (digest.size()), 0).toStdString();
}

// The cast keeps the bit pattern of values above 127, such as 0xaa, where char is signed.
std::string bytes (int value, size_t count)
{
    return std::string (count, static_cast<char> (value));
}

struct HmacVector
{
    std::string key;
    std::string data;
    std::string digest; // a prefix where the RFC gives a truncated result
};

TEST (HmacSha256, MatchesTheRfc4231Vectors)
{
    std::string key4;
    for (int i = 1; i <= 25; ++i)
        key4 += static_cast<char> (i);

    const std::vector<HmacVector> vectors {
        { bytes (0x0b, 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7" },
        { "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" },
        { bytes (0xaa, 20), bytes (0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe" },
        { key4, bytes (0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b" },
        { bytes (0x0c, 20), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b" },
        { bytes (0xaa, 131), "Test Using Larger Than Block-Size Key - Hash Key First",
          "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54" },
        { bytes (0xaa, 131),
          "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
          "be hashed before being used by the HMAC algorithm.",
          "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2" },
    };

    // Only as many digits are compared as the vector holds: the fifth has 32, so it is matched
    // against the first half of the 64 computed.
    for (size_t i = 0; i < vectors.size(); ++i)
        EXPECT_EQ (hex (hmacSha256 (vectors[i].key, vectors[i].data)).substr (0, vectors[i].digest.size()), vectors[i].digest)
            << "test case " << i + 1;
}

// Reference values computed outside the program:
//   printf '%s' b08dfa6083e7567a1921a715000001fb | openssl dgst -sha256 -hmac KEY
constexpr const char* fixtureId = "b08dfa6083e7567a1921a715000001fb";

TEST (MachineKey, IsTheStartOfTheKeyedHashOfTheId)
{
    EXPECT_EQ (hashMachineGuid (fixtureId, "a fixture key"), "faf072cb04a9134d");

    // The build's application key, while it is the one this project ships with.
    if (machineKeyApplicationKey() == "6884fc138968841dace5da5ecbec0005")
        EXPECT_EQ (hashMachineGuid (fixtureId), "d1422230b2a4518d");
    // Holds for whatever key the build carries, because both sides use it: the one-argument form
    // must equal the two-argument form given the application key.
    EXPECT_EQ (hashMachineGuid (fixtureId), hashMachineGuid (fixtureId, machineKeyApplicationKey()));
}

TEST (MachineKey, AnEmptyIdGivesNa)
{
    EXPECT_EQ (hashMachineGuid (""), "na");
    EXPECT_EQ (hashMachineGuid ("", "any key"), "na");
}

TEST (MachineKey, TheIdFileMustHoldExactlyOneIdLine)
{
    juce::TemporaryFile temp;
    const auto& file = temp.getFile();

    // Each pair is the raw file content and the id expected from it, where an empty text means the
    // content was refused.
    const std::vector<std::pair<std::string, std::string>> cases {
        { std::string (fixtureId) + "\n", fixtureId },
        { fixtureId, "" }, // no newline
        { "uninitialized\n", "" },
        { "", "" },
        { std::string (fixtureId) + "\n\n", "" },      // more than one line
        { "B08DFA6083E7567A1921A715000001FB\n", "" },  // not lower case
        { "b08dfa6083e7567a1921a715000001f\n", "" },   // 31 digits
        { "b08dfa6083e7567a1921a715000001fbb\n", "" }, // 33 digits
        { "g08dfa6083e7567a1921a715000001fb\n", "" },
    };
    for (const auto& [content, expected] : cases)
    {
        // Written as bytes, so that a case without a newline really has none.
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
        EXPECT_EQ (readMachineId (file), expected) << "file holding \"" << content << "\"";
    }

    EXPECT_EQ (readMachineId (file.getSiblingFile ("no-such-machine-id")), "");
    EXPECT_EQ (readMachineId (file.getParentDirectory()), ""); // a folder, not a file
}
} // namespace
