/*
 * Checks which saved device restoreMidiDevicesFromPorts puts back, depending on the MIDI ports
 * present. Each test saves a device list as XML in a property set, calls the function and looks at
 * the DEVICES node it filled. The ports come from a virtual backend that is installed for the
 * length of the test, so no hardware is involved.
 */
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "device_link/midi_port.h"
#include "device_link/virtual_midi_ports.h"
#include "state/identifiers.h"
#include "state/saved_settings.h"

using namespace norvane::midi_rpc;

namespace
{
// Saved as connected, so that a test can see the flag being cleared on restoring.
juce::ValueTree savedDevice (const juce::String& name, const juce::String& in, const juce::String& out)
{
    return juce::ValueTree (IDs::DEVICE, { { IDs::name, name }, { IDs::transportProtocol, "MIDI" }, { IDs::midiInputIdentifier, in }, { IDs::midiOutputIdentifier, out }, { IDs::connected, true } });
}

class RestoreMidiDevicesTest : public ::testing::Test
{
protected:
    void save (std::initializer_list<juce::ValueTree> nodes)
    {
        juce::ValueTree saved (IDs::DEVICES);
        for (auto node : nodes)
            saved.appendChild (node, nullptr);
        // The property set stores the XML as text, so the temporary element may go at the end of
        // the statement. A second save replaces the first list.
        settings.setValue (midiDevicesSettingKey, saved.createXml().get());
    }

    // The order matters: the pairs are made by the backend, and on destruction they go first, then
    // the installation, then the backend.
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<VirtualMidiPortPair> first = backend->createPortPair ("Norvane One");
    std::unique_ptr<VirtualMidiPortPair> second = backend->createPortPair ("Norvane Two");
    juce::PropertySet settings;
    juce::ValueTree devices { IDs::DEVICES };
};

TEST_F (RestoreMidiDevicesTest, OnlyTheFirstSavedDeviceWithBothPortsPresentComesBack)
{
    // The first entry names ports that are not there, so the search moves on. The other two both
    // qualify, and the earlier one wins.
    save ({ savedDevice ("gone", "virtual-0-in", "virtual-0-out"),
            savedDevice ("one", first->getInputInfo().identifier, first->getOutputInfo().identifier),
            savedDevice ("two", second->getInputInfo().identifier, second->getOutputInfo().identifier) });
    restoreMidiDevicesFromPorts (devices, settings);
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)[IDs::name].toString(), "one");
    EXPECT_FALSE ((bool) devices.getChild (0)[IDs::connected]);
}

TEST_F (RestoreMidiDevicesTest, AnEmptyOutputIdentifierIsSkippedEvenWithItsInputPresent)
{
    // One port is not enough: the entry is passed over and the search continues with the next.
    save ({ savedDevice ("no output", first->getInputInfo().identifier, ""),
            savedDevice ("two", second->getInputInfo().identifier, second->getOutputInfo().identifier) });
    restoreMidiDevicesFromPorts (devices, settings);
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)[IDs::name].toString(), "two");
}

TEST_F (RestoreMidiDevicesTest, AbsentPortsOrNoXmlRestoreNothing)
{
    // The pair object stays alive, so its identifiers can still be read for saving although its
    // ports are gone.
    second->setPresent (false);
    save ({ savedDevice ("two", second->getInputInfo().identifier, second->getOutputInfo().identifier) });
    restoreMidiDevicesFromPorts (devices, settings);
    EXPECT_EQ (devices.getNumChildren(), 0);

    // Text that does not parse as XML counts as nothing saved.
    settings.setValue (midiDevicesSettingKey, "not xml <");
    restoreMidiDevicesFromPorts (devices, settings);
    EXPECT_EQ (devices.getNumChildren(), 0);
}
} // namespace
