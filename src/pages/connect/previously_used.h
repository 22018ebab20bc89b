#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "pages/connect/previous_connection_trees.h"
#include "pages/connect/previously_used_connections_list_box.h"
#include "state/device_poller.h"
#include "ui/widgets/small_label.h"

// Remembers every MIDI port pair a device was connected through, one entry per physical device
// (grouped by its guid), keeps them in the user setting "PREVIOUSCONNECTIONS", and shows the
// entries that are available now (both ports of one of their pairs present) under "Available
// Devices". It learns of devices only through DEVICES. The setting is rewritten whenever the list
// changes, so a crash or a kill loses nothing. Message thread, but for midiDevicesChanged.
class PreviouslyUsed : public juce::Component,
                       public juce::ValueTree::Listener,
                       public juce::AsyncUpdater,
                       public DevicePoller::Listener
{
public:
    PreviouslyUsed (juce::ValueTree devices, juce::ApplicationProperties& settings, DevicePoller& poller);
    ~PreviouslyUsed() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void handleAsyncUpdate() override;
    // Poller thread: only asks for a refresh on the message thread.
    void midiDevicesChanged (DevicePoller&) override;

    // Availability against the poller's lists, availability order, the rows, the setting.
    void refreshList();

    juce::ValueTree getPrevious() const { return previous; }
    PreviouslyUsedConnectionsListBox& getListBox() noexcept { return listBox; }
    SmallLabel& getHeading() noexcept { return heading; }

private:
    void updateAvailability();
    void removeDuplicateConnections();
    void writeSetting();

    juce::ValueTree devices;
    juce::ValueTree previous { PreviousConnections::PREVIOUS };
    juce::ApplicationProperties& settings;
    SmallLabel heading { "Available Devices" };
    PreviouslyUsedConnectionsListBox listBox { previous, devices };
    DevicePoller& poller;
    PreviousConnections::AvailableFirstComparator comparator;
    juce::String writtenSetting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviouslyUsed)
};
