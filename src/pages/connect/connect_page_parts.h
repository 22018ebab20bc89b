#pragma once

#include <functional>
#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "state/device_poller.h"

// A block of the connect page that follows the MIDI port lists of the poller.
class ConnectPagePart : public juce::Component,
                        public DevicePoller::Listener
{
};

// The remembered devices shown under "Available Devices".
class RememberedConnectionsPart : public ConnectPagePart
{
public:
    // The rows of the list: remembered devices available now.
    virtual int getNumAvailableRows() = 0;
    // The first of them, as the list's model holds it (laid out or not); invalid when none.
    virtual juce::ValueTree getFirstAvailableConnection() = 0;
};

// What the connect page takes from the port pair selector, the remembered connections and the
// SysEx file checks, which are built apart from it.
struct ConnectPageParts
{
    std::function<std::unique_ptr<ConnectPagePart> (juce::ValueTree devices)> makePortSelector;
    std::function<std::unique_ptr<RememberedConnectionsPart> (juce::ValueTree devices, juce::ApplicationProperties& settings,
                                                              DevicePoller& poller)>
        makeRememberedConnections;
    // Replaces DEVICES' children by a DEVICE node for the connection's port pair, with "osFile" set.
    std::function<void (juce::ValueTree connection, juce::ValueTree devices, const juce::String& osFile)> connectPreviousConnection;
    std::function<bool (const juce::String& path)> isOsSyxFile;
};

// The program's parts.
ConnectPageParts programConnectPageParts();
