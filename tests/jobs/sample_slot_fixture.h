#pragma once

// Shared by the tests of the sample upload to and download from data slots: a simulator behind a
// device registry stand-in (device index 5) with the sample folder "/samples", a scratch folder for
// computer files, and the runner.

#include <gtest/gtest.h>

#include "jobs/device_payload.h"
#include "jobs/job_factory.h"
#include "jobs/sample_block.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/worker_timings.h"

namespace sample_slots
{
using Bytes = std::vector<uint8_t>;
using ferrin::testing::SimulatedSlot;

inline constexpr int deviceIndex = 5;
inline constexpr uint8_t dataList = 0x53, dataReadOpen = 0x54, dataReadPartial = 0x55, dataWriteOpen = 0x57, dataWritePartial = 0x58,
                         dataWriteClose = 0x59;

// The facade's device place for a slot: the path as given, no name, the folder flag set.
inline Locurl slotPlace (int slot, int device = deviceIndex)
{
    return Locurl (device, "/samples/" + juce::String (slot), "", true, 0);
}

inline SimulatedSlot emptySlot() { return {}; }

inline SimulatedSlot slotHolding (std::string name, Bytes content)
{
    SimulatedSlot s;
    s.name = std::move (name);
    s.content = std::move (content);
    s.inUse = true;
    return s;
}

// Mono samples of a 48000 Hz file whose values the block keeps exactly when 32-bit float WAV.
inline std::vector<float> ramp (int frames)
{
    std::vector<float> samples (static_cast<size_t> (frames));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (static_cast<int> (i % 200) - 100) / 128.0f;
    return samples;
}

inline juce::AudioBuffer<float> monoBuffer (const std::vector<float>& samples)
{
    return ferrin::testing::makeAudio (1, static_cast<int> (samples.size()), [&] (int, int f) { return samples[static_cast<size_t> (f)]; });
}

// The 16-bit samples of the first channel of a WAV file, with its format.
struct SavedWav
{
    double rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> samples;
};

inline SavedWav readSavedWav (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return {};
    SavedWav wav { reader->sampleRate, static_cast<int> (reader->numChannels), static_cast<int> (reader->bitsPerSample), {} };
    std::vector<int> ints (static_cast<size_t> (reader->lengthInSamples));
    int* channels[] = { ints.data() };
    if (! ints.empty())
        reader->read (channels, 1, 0, static_cast<int> (ints.size()), false);
    for (auto v : ints)
        wav.samples.push_back (static_cast<int16_t> (v >> 16));
    return wav;
}

struct SampleSlotTest : ::testing::Test
{
    explicit SampleSlotTest (norvane::midi_rpc::RpcWorkerTiming timing = ferrin::testing::answeredCalls)
    {
        sim.addDataFolder ("/samples");
        for (int slot = 0; slot < 4; ++slot)
            sim.setSlot ("/samples", slot, emptySlot());
        registry.addSimulatedDevice (deviceIndex, sim, timing);
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 48000.0)
    {
        const auto file = scratch / name;
        EXPECT_TRUE (ferrin::testing::writeWavFile (file, audio, rate));
        return file;
    }

    std::shared_ptr<FerrinTask> uploadTask (const juce::File& file, int slot = 1)
    {
        return std::make_shared<FerrinTask> (FerrinTaskType::sample, Locurl::fromFile (file), slotPlace (slot), 0, false, false);
    }

    std::shared_ptr<FerrinTask> downloadTask (int slot = 1, const juce::File& folder = {})
    {
        const auto destination = folder == juce::File() ? saved : folder;
        destination.createDirectory();
        return std::make_shared<FerrinTask> (FerrinTaskType::sample, slotPlace (slot), Locurl::fromFile (destination), 0, false, false);
    }

    // Runs the job the factory makes for the task to its end.
    void run (const std::shared_ptr<FerrinTask>& task)
    {
        auto job = createJob (task->type, task, registry);
        ASSERT_NE (job, nullptr);
        ASSERT_TRUE (runner.run (*job));
    }

    Bytes slotContent (int slot) const { return sim.slot ("/samples/" + std::to_string (slot)).value_or (SimulatedSlot {}).content; }

    juce::StringArray savedFiles() const
    {
        juce::StringArray names;
        for (const auto& f : saved.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    ScratchFolder scratch;
    juce::File saved = scratch / "saved";
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    ferrin::testing::JobRunner runner;
};
} // namespace sample_slots
