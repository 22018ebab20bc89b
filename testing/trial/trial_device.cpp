#include "testing/trial/trial_device.h"

#include <cmath>

#include "device_api/device_sample_format.h"
#include "jobs/device_payload.h"
#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/device_simulator/simulated_file_system.h"

namespace ferrin::testing
{
namespace
{
constexpr int trialProductType = 24; // device id 20: an Osprey

// A device sample of a decaying tone: something to download, play and look at.
std::vector<uint8_t> toneSample (double frequency, double seconds, bool stereo)
{
    const auto frames = static_cast<int> (seconds * 48000.0);
    std::vector<int16_t> samples;
    samples.reserve (static_cast<size_t> (frames * (stereo ? 2 : 1)));
    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / 48000.0;
        const auto value = static_cast<float> (0.6 * std::exp (-4.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
        samples.push_back (norvane::midi_rpc::floatToDeviceSample (value));
        if (stereo)
            samples.push_back (norvane::midi_rpc::floatToDeviceSample (value * 0.8f));
    }
    std::vector<uint8_t> bytes;
    norvane::midi_rpc::encodeAudioBufferForDevice (samples, bytes, stereo, frames, 48000.0, 0, 0, 0);
    return bytes;
}

std::vector<uint8_t> filler (size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t> (seed + i * 31 + (i >> 9));
    return bytes;
}
} // namespace

SimulatorConfig TrialDevice::config (double linkBytesPerSecond)
{
    SimulatorConfig config;
    config.deviceId = 20;
    config.name = "Osprey";
    config.linkBytesPerSecond = linkBytesPerSecond;
    config.projectSlots = 16;
    config.soundBanks.clear();
    for (char bank = 'A'; bank <= 'P'; ++bank)
        config.soundBanks.emplace_back (1, bank);
    config.slotsPerBank = 16;
    // Nothing reads the trial device's request log, and a session may move gigabytes.
    config.requestLogBytes = 0;
    return config;
}

void TrialDevice::addContent (DeviceSimulator& simulator)
{
    // Sample file system: folders of samples, one large enough to watch, cancel and unplug.
    simulator.addSampleFolder ("/Drums");
    simulator.addSampleFolder ("/Drums/Kicks");
    simulator.addSampleFolder ("/Loops");
    simulator.addSampleFolder ("/Empty folder");
    const auto kickDeep = toneSample (55.0, 0.6, false);
    const auto snare = toneSample (190.0, 0.3, false);
    simulator.putSampleFile ("/Drums/Kicks/Kick deep.wav", kickDeep);
    simulator.putSampleFile ("/Drums/Kicks/Kick short.wav", toneSample (70.0, 0.25, false));
    simulator.putSampleFile ("/Drums/Snare.wav", snare);
    simulator.putSampleFile ("/Drums/Hat.wav", toneSample (6000.0, 0.1, false));
    simulator.putSampleFile ("/Loops/Pad 8 bars.wav", toneSample (220.0, 16.0, true));
    simulator.putSampleFile ("/Lead C3.wav", toneSample (130.81, 1.5, false));

    // Raw file system: presets.
    const auto presetExtension = "." + fileExtensionFor (trialProductType, FileType::sound);
    simulator.addRawFolder ("/presets");
    simulator.addRawFolder ("/presets/Bass");
    simulator.putRawFile ("/presets/Glass lead" + presetExtension, filler (1200, 1));
    simulator.putRawFile ("/presets/Warm pad" + presetExtension, filler (1400, 2));
    simulator.putRawFile ("/presets/Bass/Sub" + presetExtension, filler (900, 3));

    // Data store: occupied, empty and write-protected slots.
    const auto readOnly = SimulatedSlot::readable;
    simulator.setSlot ("/projects", 1, { "Demo song", filler (48 * 1024, 4) });
    simulator.setSlot ("/projects", 2, { "Sketch", filler (12 * 1024, 5) });
    simulator.setSlot ("/projects", 5, { "Factory demo", filler (64 * 1024, 6), readOnly });
    // A project that uses two of the samples above: its backup carries them, and restoring that
    // backup shows the import dialog for them.
    std::string references;
    for (const auto* sample : { &kickDeep, &snare })
        references += (references.empty() ? "" : ", ") + std::string (R"({"hash": )") + std::to_string (SimulatedFileSystem::contentHash (*sample))
            + R"(, "size": )" + std::to_string (sample->size()) + "}";
    const auto metadata = R"({"metaversion": "1", "sample_references": [)" + references + "]}";
    simulator.setSlot ("/projects", 4, { "Beat with samples", buildDevicePayload (filler (8 * 1024, 12)), SimulatedSlot::readable | SimulatedSlot::writable, true, std::vector<uint8_t> (metadata.begin(), metadata.end()) });
    simulator.setSlot ("/soundbanks/A", 1, { "Kick drum", filler (4096, 7) });
    simulator.setSlot ("/soundbanks/A", 2, { "Snare drum", filler (4096, 8) });
    simulator.setSlot ("/soundbanks/A", 3, { "Factory bell", filler (4096, 9), readOnly });
    simulator.setSlot ("/soundbanks/B", 1, { "Acid bass", filler (4096, 10) });
    simulator.setSlot ("/soundbanks/P", 16, { "Last sound", filler (4096, 11) });
    simulator.addDataFolder ("/samples");
    for (int n = 1; n <= 16; ++n)
        simulator.setSlot ("/samples", n, {});
    simulator.setSlot ("/samples", 1, { "Kick deep", toneSample (55.0, 0.6, false) });
    simulator.setSlot ("/samples", 2, { "Factory snare", toneSample (190.0, 0.3, false), readOnly });
}

TrialDevice::TrialDevice (double linkBytesPerSecond)
    : backend (std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>()),
      installed (backend),
      sim (std::make_unique<DeviceSimulator> (config (linkBytesPerSecond)))
{
    addContent (*sim);
    sim->midiPort (*backend, portName);
}

TrialDevice::~TrialDevice()
{
    sim.reset();
}

norvane::midi_rpc::VirtualMidiPortPair& TrialDevice::ports()
{
    return sim->midiPort (*backend, portName).ports();
}

void TrialDevice::unplug()
{
    sim->setPresent (false);
}

void TrialDevice::plugIn()
{
    sim->setPresent (true);
}
} // namespace ferrin::testing
