/*
 * Ties the connect page to the concrete MIDI port list, the store of remembered connections and
 * the connect and file-check functions. Two thin components each own one widget, give it their
 * whole area and pass port changes on to it; neither registers with the poller, so whoever makes
 * them has to. programConnectPageParts() packs the factories and functions into one struct, and no
 * component exists until its factory is called.
 */
#include "pages/connect/connect_page_parts.h"

#include "pages/connect/connect_previous_connection.h"
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previously_used.h"
#include "pages/sysex_file_checks.h"
#include "state/identifiers.h"

namespace
{
class PortSelectorPart : public ConnectPagePart
{
public:
    explicit PortSelectorPart (juce::ValueTree devices) : list (std::move (devices)) { addAndMakeVisible (list); }

    void resized() override { list.setBounds (getLocalBounds()); }
    void midiDevicesChanged (DevicePoller& poller) override { list.midiDevicesChanged (poller); }

private:
    MidiDeviceList list;
};

class RememberedConnections : public RememberedConnectionsPart
{
public:
    RememberedConnections (juce::ValueTree devices, juce::ApplicationProperties& settings, DevicePoller& poller)
        : store (std::move (devices), settings, poller)
    {
        addAndMakeVisible (store);
    }

    void resized() override { store.setBounds (getLocalBounds()); }
    void midiDevicesChanged (DevicePoller& poller) override { store.midiDevicesChanged (poller); }

    int getNumAvailableRows() override { return store.getListBox().getNumRows(); }

    juce::ValueTree getFirstAvailableConnection() override
    {
        // The store's order decides between several available devices: with flags false, true,
        // true the second entry is returned. An entry without the flag counts as unavailable, and
        // the invalid tree below tells the caller that there is none.
        for (const auto& connection : store.getPrevious())
            if (static_cast<bool> (connection.getProperty (IDs::DeviceAvailable, false)))
                return connection;
        return {};
    }

private:
    PreviouslyUsed store;
};
} // namespace

ConnectPageParts programConnectPageParts()
{
    ConnectPageParts parts;
    parts.makePortSelector = [] (juce::ValueTree devices) { return std::make_unique<PortSelectorPart> (std::move (devices)); };
    parts.makeRememberedConnections = [] (juce::ValueTree devices, juce::ApplicationProperties& settings, DevicePoller& poller) {
        return std::make_unique<RememberedConnections> (std::move (devices), settings, poller);
    };
    parts.connectPreviousConnection = [] (juce::ValueTree connection, juce::ValueTree devices, const juce::String& osFile) {
        ::connectPreviousConnection (std::move (connection), std::move (devices), osFile);
    };
    parts.isOsSyxFile = [] (const juce::String& path) { return ::isOsSyxFile (path); };
    return parts;
}
