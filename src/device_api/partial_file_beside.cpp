#include "device_api/partial_file_beside.h"

namespace norvane::midi_rpc
{
juce::TemporaryFile partialFileBeside (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    juce::File partial;
    do
        partial = target.getSiblingFile (".partial-" + juce::String::toHexString (random.nextInt64()));
    while (partial.exists());
    return juce::TemporaryFile (target, partial);
}
} // namespace norvane::midi_rpc
