#pragma once

// Content for the backup and restore tests: device sample files, slot payloads and the metadata
// document that names a slot's samples.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_api/device_sample_format.h"
#include "jobs/device_payload.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/device_simulator/simulated_file_system.h"

namespace backup_fixtures
{
using Bytes = std::vector<uint8_t>;

struct DeviceSample
{
    std::string path;
    Bytes bytes;

    uint32_t hash() const { return ferrin::testing::SimulatedFileSystem::contentHash (bytes); }
    uint32_t size() const { return static_cast<uint32_t> (bytes.size()); }
};

// A sample file in the device's own format, 48000 Hz, with a loop; `seed` varies the content.
inline Bytes deviceSampleBytes (int frames, bool stereo, int loopType, int loopStart, int loopEnd, int seed)
{
    std::vector<int16_t> values (static_cast<size_t> (frames * (stereo ? 2 : 1)));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t> ((static_cast<int> (i) * (97 + seed) + seed * 1000) % 65536 - 32768);
    Bytes out;
    const auto encoded = norvane::midi_rpc::encodeAudioBufferForDevice (values, out, stereo, frames, 48000, static_cast<uint8_t> (loopType), loopStart, loopEnd);
    EXPECT_TRUE (encoded.ok) << encoded.error;
    return out;
}

inline Bytes payloadOf (size_t size, int seed)
{
    Bytes data (size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t> (i * 31 + static_cast<size_t> (seed) + (i >> 9));
    return buildDevicePayload (data);
}

inline Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }

// The metadata document naming `samples`, with `extra` JSON members appended.
inline Bytes metadataNaming (const std::vector<DeviceSample>& samples, const std::string& extra = {})
{
    std::string json = R"({"metaversion": "1", "sample_references": [)";
    for (size_t i = 0; i < samples.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::string (R"({"hash": )") + std::to_string (samples[i].hash()) + R"(, "size": )"
            + std::to_string (samples[i].size()) + "}";
    json += "]" + extra + "}";
    return bytesOf (json);
}

// Three samples: mono with a forward loop, stereo with another loop, mono without one.
inline std::vector<DeviceSample> threeSamples (const std::string& folder = "/samples/drums")
{
    return { { folder + "/kick", deviceSampleBytes (4800, false, 1, 100, 4000, 1) },
             { folder + "/pad", deviceSampleBytes (9600, true, 2, 0, 9599, 2) },
             { folder + "/hat", deviceSampleBytes (2400, false, 0, 0, 0, 3) } };
}

inline void putSamples (ferrin::testing::DeviceSimulator& sim, const std::vector<DeviceSample>& samples)
{
    for (const auto& s : samples)
        sim.putSampleFile (s.path, s.bytes);
}

// Every file and folder below `folder` but those in `leftOut`, sorted, joined by "|".
inline std::string filesBelow (const juce::File& folder, const juce::StringArray& leftOut = { "jobtmp" })
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (! leftOut.contains (f.getRelativePathFrom (folder)))
            names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names.joinIntoString ("|").toStdString();
}

constexpr uint16_t readWrite = ferrin::testing::SimulatedSlot::readable | ferrin::testing::SimulatedSlot::writable;
} // namespace backup_fixtures
