/*
 * Builds a simulated device stocked with samples, presets, projects and sounds and puts it on a
 * virtual MIDI backend, so the program can be tried without hardware. config sets the simulator's
 * shape and addContent fills it. The constructor does both before it asks for the MIDI port, so
 * the content is in place by then. Afterwards unplug, plugIn and answerWritesLate change how the
 * running simulator behaves.
 */
#include "testing/trial/trial_device.h"

#include <cmath>

#include "device_api/device_sample_format.h"
#include "jobs/device_payload.h"
#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "jobs/sample_block.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/device_simulator/simulated_file_system.h"
#include "testing/device_simulator/slot_content_name.h"

namespace ferrin::testing
{
namespace
{
constexpr int trialProductType = 24; // device id 20: an Osprey

// A decaying tone at 48000 Hz.
std::vector<float> tone (double frequency, double seconds)
{
    // The length is cut to whole samples: 0.25 s gives 12000 values.
    std::vector<float> values (static_cast<size_t> (seconds * 48000.0));
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto t = static_cast<double> (i) / 48000.0;
        // The level starts at 0.6 and falls by e^-4 each second, to about 0.011 after one, so the
        // tone stays within -1 to 1 and fades out without a cut.
        values[i] = static_cast<float> (0.6 * std::exp (-4.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
    }
    return values;
}

// A device sample of a decaying tone: something to download, play and look at.
std::vector<uint8_t> toneSample (double frequency, double seconds, bool stereo)
{
    const auto values = tone (frequency, seconds);
    std::vector<int16_t> samples;
    samples.reserve (values.size() * (stereo ? 2 : 1));
    for (const auto value : values)
    {
        samples.push_back (norvane::midi_rpc::floatToDeviceSample (value));
        // Stereo is interleaved, left then right, with the right channel at 80 percent so the two
        // can be told apart.
        if (stereo)
            samples.push_back (norvane::midi_rpc::floatToDeviceSample (value * 0.8f));
    }
    std::vector<uint8_t> bytes;
    // The length passed is in frames, not in interleaved samples: 16 s of stereo is 768,000 frames
    // but 1,536,000 samples.
    if (! norvane::midi_rpc::encodeAudioBufferForDevice (samples, bytes, stereo, static_cast<int> (values.size()), 48000.0, 0, 0, 0).ok)
        return {}; // no sample rather than a header without its samples
    return bytes;
}

// Makes repeatable bytes that differ by seed. The i * 31 term alone repeats every 256 bytes, so i
// >> 9 adds one more for each 512: with seed 1 the data starts 1, 32, 63, and byte 512 is 2.
std::vector<uint8_t> filler (size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t> (seed + i * 31 + (i >> 9));
    return bytes;
}

// A slot as a device holds what it lists by name: in use, its content in a checked payload. Projects
// and sounds carry their name in their data, as the device's own do.
SimulatedSlot occupiedSlot (const std::string& name, size_t size, uint8_t seed, uint16_t flags = SimulatedSlot::readable | SimulatedSlot::writable)
{
    return { name, buildDevicePayload (namedSlotData (name, filler (size, seed))), flags, true };
}

// Unlike occupiedSlot, the content is an encoded sample block with real audio values, not filler.
SimulatedSlot sampleSlot (const std::string& name, const std::vector<float>& values, uint16_t flags = SimulatedSlot::readable | SimulatedSlot::writable)
{
    return { name, buildDevicePayload (encodeSampleBlock (name, values)), flags, true };
}
} // namespace

SimulatorConfig TrialDevice::config (double linkBytesPerSecond)
{
    SimulatorConfig config;
    // Has to stay in step with trialProductType, from which addContent derives the preset
    // extension.
    config.deviceId = 20;
    config.name = "Osprey";
    config.linkBytesPerSecond = linkBytesPerSecond;
    config.projectSlots = 16;
    // Replaces whatever banks the configuration starts with by sixteen, A to P. With 16 slots each
    // that makes 256 sound slots.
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
    // These two are kept in variables because a project below refers to them by the hash and size
    // of exactly these bytes.
    const auto kickDeep = toneSample (55.0, 0.6, false);
    const auto snare = toneSample (190.0, 0.3, false);
    simulator.putSampleFile ("/Drums/Kicks/Kick deep.wav", kickDeep);
    simulator.putSampleFile ("/Drums/Kicks/Kick short.wav", toneSample (70.0, 0.25, false));
    simulator.putSampleFile ("/Drums/Snare.wav", snare);
    simulator.putSampleFile ("/Drums/Hat.wav", toneSample (6000.0, 0.1, false));
    // The largest file here: 16 s in stereo, 1,536,000 samples, so its transfer lasts long enough
    // to interrupt.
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
    simulator.setSlot ("/projects", 1, occupiedSlot ("Demo song", 48 * 1024, 4));
    simulator.setSlot ("/projects", 2, occupiedSlot ("Sketch", 12 * 1024, 5));
    simulator.setSlot ("/projects", 5, occupiedSlot ("Factory demo", 64 * 1024, 6, readOnly));
    // A project that uses two of the samples above: its backup carries them, and restoring that
    // backup shows the import dialog for them.
    std::string references;
    // A comma goes before each entry but the first, giving {"hash": H, "size": N}, {"hash": H,
    // "size": N} inside the array. Hash and size are computed from the stored bytes, so changing a
    // tone above keeps the references valid.
    for (const auto* sample : { &kickDeep, &snare })
        references += (references.empty() ? "" : ", ") + std::string (R"({"hash": )") + std::to_string (SimulatedFileSystem::contentHash (*sample))
            + R"(, "size": )" + std::to_string (sample->size()) + "}";
    const auto metadata = R"({"metaversion": "1", "sample_references": [)" + references + "]}";
    auto withSamples = occupiedSlot ("Beat with samples", 8 * 1024, 12);
    // The metadata must be on the slot before setSlot hands it to the simulator.
    withSamples.metadata = std::vector<uint8_t> (metadata.begin(), metadata.end());
    simulator.setSlot ("/projects", 4, withSamples);
    simulator.setSlot ("/soundbanks/A", 1, occupiedSlot ("Kick drum", 4096, 7));
    simulator.setSlot ("/soundbanks/A", 2, occupiedSlot ("Snare drum", 4096, 8));
    simulator.setSlot ("/soundbanks/A", 3, occupiedSlot ("Factory bell", 4096, 9, readOnly));
    simulator.setSlot ("/soundbanks/B", 1, occupiedSlot ("Acid bass", 4096, 10));
    // The last slot of the last bank that config declares, so both upper ends are in use.
    simulator.setSlot ("/soundbanks/P", 16, occupiedSlot ("Last sound", 4096, 11));
    simulator.addDataFolder ("/samples");
    // All 16 slots are set empty first; slots 1 and 2 are then overwritten, so this loop has to
    // come before them.
    for (int n = 1; n <= 16; ++n)
        simulator.setSlot ("/samples", n, {});
    simulator.setSlot ("/samples", 1, sampleSlot ("Kick deep", tone (55.0, 0.6)));
    simulator.setSlot ("/samples", 2, sampleSlot ("Factory snare", tone (190.0, 0.3), readOnly));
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
    // Destroys the simulator while the backend and its installation still exist, since members go
    // only after this body.
    sim.reset();
}

norvane::midi_rpc::VirtualMidiPortPair& TrialDevice::ports()
{
    // Asks with the same backend and name as the constructor did.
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

void TrialDevice::answerWritesLate (bool late)
{
    // Kept beside the simulator's faults to record which mode is on.
    writesAnsweredLate = late;
    if (! late)
    {
        sim->clearFaults();
        return;
    }
    // Covers the write requests of both the sample and the raw file system, on every occurrence,
    // so uploads to either one get the late answer.
    for (const auto command : { norvane::MidiRpcFsSampleWriteFileV2Request::commandId, norvane::MidiRpcFsRawWriteFileV2Request::commandId })
        sim->addFault (command, Fault::lateAnswer (lateWriteAnswerMs), 1, FaultPlan::everyOccurrence);
}
} // namespace ferrin::testing
