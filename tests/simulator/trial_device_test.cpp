/*
 * Checks a TrialDevice from three sides: the MIDI ports the system lists, the content its
 * simulator is seeded with, and the DEVICE node that the registry, pingers and poller fill in over
 * those ports. The content tests talk to the simulator directly, through its accessors or through
 * ask(), which sends one request and parses the one immediate reply, so they run no message loop.
 * The last test has a poller thread at work and therefore waits for its results in pumpUntil. Each
 * test builds its own device, so an upload or an unplug in one does not reach the next.
 */
#include <gtest/gtest.h>
#include "jobs/device_payload.h"
#include "jobs/sample_block.h"
#include "simulator_test_support.h"
#include "testing/device_simulator/slot_content_name.h"

#include "base/stoppable_thread.h"
#include "device_link/midi_device_lists.h"
#include "state/device_collection.h"
#include "state/device_pingers.h"
#include "state/device_poller.h"
#include "state/identifiers.h"
#include "state/rpc_device_factory.h"
#include "testing/message_pump.h"
#include "testing/trial/trial_device.h"

using namespace ferrin::testing;

namespace
{
// Fetches the port list anew on each call and compares identifiers, not names, so one stored
// identifier can be checked before and after an unplug.
bool listed (const juce::String& identifier)
{
    for (const auto& info : norvane::juce_tools::getAvailableMidiDevices<juce::MidiInput>())
        if (info.identifier == identifier)
            return true;
    return false;
}

TEST (TrialDevice, ItsPortsAreListedUnderAMakersNameAndVanishWhenUnplugged)
{
    TrialDevice device (0.0);
    const auto input = device.ports().getInputInfo();
    EXPECT_TRUE (input.name.startsWith ("Norvane"));
    EXPECT_TRUE (listed (input.identifier));

    // The input info was taken before this point and is not refreshed, so the final check also
    // demands that the ports return under the same identifier.
    device.unplug();
    EXPECT_FALSE (listed (input.identifier));
    device.plugIn();
    EXPECT_TRUE (listed (input.identifier));
}

TEST (TrialDevice, HoldsContentToTry)
{
    TrialDevice device (0.0);
    auto& sim = device.simulator();
    EXPECT_TRUE (sim.isSampleFolder ("/Drums/Kicks"));
    EXPECT_TRUE (sim.sampleFile ("/Loops/Pad 8 bars.wav").has_value());
    EXPECT_TRUE (sim.isRawFolder ("/presets"));
    // Asserted, since the next line dereferences the optional.
    ASSERT_TRUE (sim.slot ("/projects/1").has_value());
    EXPECT_FALSE (sim.slot ("/projects/1")->content.empty());
    // An empty slot still exists as a slot: it is the content that is empty, not the optional.
    EXPECT_TRUE (sim.slot ("/projects/3")->content.empty());
    EXPECT_FALSE (sim.slot ("/projects/5")->flags & SimulatedSlot::writable);
    ASSERT_TRUE (sim.slot ("/projects/4").has_value());
    EXPECT_TRUE (verifyPayload (sim.slot ("/projects/4")->content));
    EXPECT_TRUE (sim.slot ("/projects/4")->metadata.has_value());
    EXPECT_TRUE (sim.slot ("/soundbanks/A/1").has_value());
    EXPECT_TRUE (sim.slot ("/soundbanks/P/16").has_value());
    EXPECT_TRUE (sim.slot ("/samples/16").has_value());
}

// Seeded slots are as a device keeps them: what is listed with a name is in use (so it can be saved,
// copied and cleared), its content a checked payload that carries that name (projects and sounds)
// or a sample block (samples), so that a backup of it restores under its name.
TEST (TrialDevice, WhatItListsByNameIsInUseAndHoldsWhatANameNeeds)
{
    TrialDevice device (0.0);
    auto& sim = device.simulator();
    std::vector<std::string> folders { "/projects", "/samples" };
    // Sixteen banks, A to P, join the two folders above, so 18 folders are listed.
    for (char bank = 'A'; bank <= 'P'; ++bank)
        folders.push_back (std::string ("/soundbanks/") + bank);
    int named = 0;
    for (const auto& folder : folders)
        for (const auto& entry : simulator_test::ask<norvane::MidiRpcDataListResponse> (sim, norvane::MidiRpcDataListRequest (folder)).entries)
        {
            SCOPED_TRACE (folder + "/" + std::to_string (entry.slot) + " " + entry.name);
            // Compares both ways: a named entry that is not in use fails, and so does an unnamed
            // one that is.
            EXPECT_EQ (entry.inUse, ! entry.name.empty());
            if (entry.name.empty())
                continue;
            ++named;
            const auto content = sim.slot (folder + "/" + std::to_string (entry.slot))->content;
            // Stops the test at the first bad payload, because the branches below take the content
            // apart.
            ASSERT_TRUE (verifyPayload (content));
            // For a sample only the decoding is checked; its listed name is not compared with the
            // content.
            if (folder == "/samples")
                EXPECT_TRUE (decodeSampleBlock (parsePayload (content).data).ok);
            else
                EXPECT_EQ (slotNameFromContent (content), entry.name);
        }
    // Without this count the loop would also pass on a device that lists no names at all. It is
    // tied to the seeded content, so seeding one more named slot changes it.
    EXPECT_EQ (named, 11);
}

// A trial session moves as much data as its user likes: the device keeps none of it beyond what it
// stores, so the trial build's memory holds steady.
TEST (TrialDevice, KeepsNoCopyOfTheDataItReceives)
{
    TrialDevice device (0.0);
    auto& sim = device.simulator();
    const std::vector<uint8_t> chunk (32768, 0x5A);
    for (int upload = 0; upload < 4; ++upload)
    {
        const auto writer = simulator_test::ask<norvane::MidiRpcFsSampleOpenFileForWriteResponse> (
            sim, norvane::MidiRpcFsSampleOpenFileForWriteRequest ("/upload.bin", 32 * 32768));
        // Offsets run from 0 to 31 * 32768 = 1015808, so the last chunk ends at 1048576, the size
        // announced when opening and closing.
        for (uint32_t i = 0; i < 32; ++i)
            simulator_test::ask<norvane::MidiRpcFsSampleWriteFileV2Response> (
                sim, norvane::MidiRpcFsSampleWriteFileV2Request (writer.handle, static_cast<int32_t> (i * 32768), chunk.data(), 32768u));
        simulator_test::ask<norvane::MidiRpcFsSampleCloseFileWriterResponse> (sim, norvane::MidiRpcFsSampleCloseFileWriterRequest (writer.handle, 32 * 32768));
    }
    // All four uploads go to the same path, so 1 MiB is stored, not 4. This also proves that the
    // data arrived, without which a small request log would mean nothing.
    ASSERT_EQ (sim.sampleFile ("/upload.bin").value_or (std::vector<uint8_t> {}).size(), 32u * 32768);
    size_t logged = 0;
    for (const auto& r : sim.requests())
        logged += r.bytes.size();
    // The 128 writes together must leave less than a single chunk in the log.
    EXPECT_LT (logged, 32768u) << "4 MiB received";
}

// The registry connects a DEVICE node for the trial ports; unplugging removes the node.
TEST (TrialDevice, ADeviceNodeForItConnectsAndGoesWhenUnplugged)
{
    TrialDevice device (0.0);
    juce::ValueTree devices (IDs::DEVICES);
    RpcDeviceFactory factory;
    DeviceCollection collection (devices, &factory);
    DevicePingers pingers (devices, collection, { 100 });
    DevicePoller poller (100);
    // Registered before the thread starts, so the pingers miss no pass of the poller.
    poller.addListener (&pingers);
    poller.startThread();

    const auto input = device.ports().getInputInfo();
    const auto output = device.ports().getOutputInfo();
    juce::ValueTree node (IDs::DEVICE, { { IDs::transportProtocol, "MIDI" }, { IDs::midiInputIdentifier, input.identifier }, { IDs::midiOutputIdentifier, output.identifier }, { IDs::midiInputName, input.name }, { IDs::midiOutputName, output.name }, { IDs::tryConnect, true } });
    devices.appendChild (node, nullptr);

    // None of these three properties is set on the node above, so they have to come from the
    // connected device. Until then an absent property reads as an empty string or as 0, and the
    // condition is simply false.
    EXPECT_TRUE (pumpUntil ([&] {
        return node[IDs::name].toString().isNotEmpty() && (int) node[IDs::productType] == 24 && (double) node[IDs::storageTotalBytes] > 0.0;
    }));

    device.unplug();
    EXPECT_TRUE (pumpUntil ([&] { return devices.getNumChildren() == 0; }));
    device.plugIn();
    EXPECT_TRUE (pumpUntil ([&] { return listed (input.identifier); }));

    // The listener is detached and the thread stopped while pingers, collection and factory are
    // all still alive.
    poller.removeListener (&pingers);
    stopThreadWithoutKill (poller, 2000);
}
} // namespace
