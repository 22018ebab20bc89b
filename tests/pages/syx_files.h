#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
// The first bytes of an OS image of the maker's devices for a legacy device type.
inline std::vector<uint8_t> osImageFor (uint8_t deviceType) { return { 0xf0, 0x00, 0x21, 0x7a, deviceType, 0x00, 0x7f, 0x01, 0xf7 }; }

// Replaces the file by a zip archive of small entries of these names, in order.
inline juce::File writeZip (const juce::File& file, const juce::StringArray& entryNames)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entryNames)
        builder.addEntry (new juce::MemoryInputStream ("data", 4, true), 0, entry, juce::Time::getCurrentTime());
    file.deleteFile(); // the stream would append
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
    return file;
}
} // namespace ferrin::testing
