// Every fuzz target's body, run over its seed corpus (fuzz/corpus/<target>) and over every input that
// once found a fault (fuzz/regressions/<target>): the normal suite keeps what the fuzzers found fixed.
// A target that finds a fault stops the process, as under the fuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <juce_core/juce_core.h>

#include "fuzz_targets.h"

// Found by argument-dependent lookup: the parameter's name in gtest's messages.
static void PrintTo (const FuzzTarget& target, std::ostream* os)
{
    *os << target.name;
}

namespace
{
juce::File fuzzFolder()
{
    return juce::File (FERRIN_FUZZ_DIR);
}

juce::Array<juce::File> inputsOf (const juce::String& kind, const juce::String& target)
{
    auto files = fuzzFolder().getChildFile (kind).getChildFile (target).findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}

class FuzzRegressions : public ::testing::TestWithParam<FuzzTarget>
{
};

TEST_P (FuzzRegressions, SeedsAndFoundFaultsRunCleanly)
{
    const auto& target = GetParam();
    const auto seeds = inputsOf ("corpus", target.name);
    EXPECT_FALSE (seeds.isEmpty()) << "fuzz/corpus/" << target.name << " holds no seed";

    auto inputs = seeds;
    inputs.addArray (inputsOf ("regressions", target.name));
    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFullPathName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        // A block exactly as large as the input, as the fuzzer hands it over: a read past it shows
        // under AddressSanitizer.
        std::vector<uint8_t> exact (static_cast<const uint8_t*> (bytes.getData()), static_cast<const uint8_t*> (bytes.getData()) + bytes.getSize());
        EXPECT_EQ (target.run (exact.data(), exact.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTarget, FuzzRegressions, ::testing::ValuesIn (fuzzTargets()),
                          [] (const ::testing::TestParamInfo<FuzzTarget>& target) { return std::string (target.param.name); });

TEST (FuzzCorpora, EveryFolderBelongsToATarget)
{
    for (const auto* kind : { "corpus", "regressions" })
        for (const auto& folder : fuzzFolder().getChildFile (kind).findChildFiles (juce::File::findDirectories, false))
        {
            const auto targets = fuzzTargets();
            EXPECT_TRUE (std::any_of (targets.begin(), targets.end(), [&] (const FuzzTarget& t) { return folder.getFileName() == t.name; }))
                << folder.getFullPathName();
        }
}
} // namespace
