/*
 * Picks an unused hidden sibling name for a file about to be written and reports it to an optional
 * recorder.
 */
#include "device_api/partial_file_beside.h"

#include <atomic>

namespace norvane::midi_rpc
{
namespace
{
std::atomic<PartialFileRecorder> recorder { nullptr };
} // namespace

void setPartialFileRecorder (PartialFileRecorder r)
{
    recorder = r;
}

juce::TemporaryFile partialFileBeside (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    juce::File partial;
    do
        partial = target.getSiblingFile (".partial-" + juce::String::toHexString (random.nextInt64()));
    while (partial.exists());
    // Told before the caller can write, so the record precedes the file.
    if (const auto record = recorder.load())
        record (partial);
    return juce::TemporaryFile (target, partial);
}
} // namespace norvane::midi_rpc
