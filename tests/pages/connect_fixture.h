#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/application_state.h"
#include "base/stoppable_thread.h"
#include "device_link/virtual_midi_ports.h"
#include "state/device_poller.h"
#include "state/identifiers.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/message_pump.h"
#include "testing/scratch_settings.h"
#include "testing/ui/look_and_feel_test.h"
#include "tests/state/device_services_fixture.h"

namespace ferrin::testing
{
// What the connect page's parts live on: the state tree, virtual MIDI ports as the process's ports,
// a port poller that looks every 20 ms (started by the test once its listeners are in), and user
// settings in a scratch folder.
class ConnectPartsTest : public LookAndFeelTest
{
protected:
    ConnectPartsTest()
    {
        addStateTreeChildren (tree, nullptr);
        ferrin::testing::storeSettingsIn (settings, folder);
    }

    ~ConnectPartsTest() override
    {
        stopThreadWithoutKill (poller, 2000);
        folder.deleteRecursively();
    }

    juce::ValueTree devices() const { return tree.getChildWithName (IDs::DEVICES); }

    // The simulated device on a port pair of this name, listed from now on.
    norvane::midi_rpc::VirtualMidiPortPair& plugSimulator (const juce::String& name = "Norvane Osprey")
    {
        return sim.midiPort (*backend, name).ports();
    }

    // The poller's lists hold exactly this many inputs.
    bool pollerListsInputs (size_t count)
    {
        return waitUntil ([&] {
            const std::lock_guard<std::mutex> guard (poller.midiInputsMutex);
            return poller.midiInputs.size() == count;
        });
    }

    juce::File folder { juce::File::createTempFile ("connect-parts") };
    juce::ValueTree tree { IDs::TREE };
    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend scopedBackend { backend };
    DeviceSimulator sim;
    DevicePoller poller { 20 };
    juce::ApplicationProperties settings;
};

// The property names of a node, in order.
inline juce::StringArray propertyNames (const juce::ValueTree& node)
{
    juce::StringArray names;
    for (int i = 0; i < node.getNumProperties(); ++i)
        names.add (node.getPropertyName (i).toString());
    return names;
}
} // namespace ferrin::testing
