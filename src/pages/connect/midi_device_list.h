#pragma once

#include <mutex>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "state/device_poller.h"
#include "ui/panels/loading.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/custom_combo_box.h"
#include "ui/widgets/small_label.h"

// Fills a port selector with the ports (item ids 100 + index) and chooses the port to show: the
// port shown before when it is one of the maker's ("Norvane..."), else the first of the maker's
// ports, else nothing (the owner then picks the first port).
void fillPortComboBox (juce::CustomComboBox& selector, const std::vector<juce::MidiDeviceInfo>& ports);

// The connect page's "MIDI Devices" block: a MIDI input and a MIDI output selector that follow the
// port poller's lists, and "Connect", which replaces the DEVICES node's children by one DEVICE node
// for the chosen pair. A suspended computer disconnects every device.
class MidiDeviceList : public juce::Component,
                       public juce::ValueTree::Listener,
                       public juce::Button::Listener,
                       public juce::CustomComboBox::Listener,
                       public DevicePoller::Listener,
                       public juce::AsyncUpdater
{
public:
    // "Connect": a dark box with its own text and a chevron; the button's text is not drawn.
    class SpecialButton : public ActionButton
    {
    public:
        SpecialButton();

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    explicit MidiDeviceList (juce::ValueTree devices);
    ~MidiDeviceList() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::CustomComboBox*) override;
    // Poller thread: only copies the lists and asks for the update on the message thread.
    void midiDevicesChanged (DevicePoller&) override;
    void handleAsyncUpdate() override;

    juce::CustomComboBox& getInputSelector() noexcept { return inputSelector; }
    juce::CustomComboBox& getOutputSelector() noexcept { return outputSelector; }
    SpecialButton& getConnectButton() noexcept { return connectButton; }

    static constexpr int itemIdOffset = 100;

private:
    void updateConnectButton();

    SmallLabel inputLabel { "MIDI in" };
    SmallLabel outputLabel { "MIDI out" };
    juce::CustomComboBox inputSelector;
    juce::CustomComboBox outputSelector;
    SpecialButton connectButton;
    juce::ValueTree devices;
    juce::ValueTree applicationStatus;
    std::vector<juce::MidiDeviceInfo> inputs;
    std::vector<juce::MidiDeviceInfo> outputs;
    Loading loading;

    std::mutex pendingLock;
    std::vector<juce::MidiDeviceInfo> pendingInputs;
    std::vector<juce::MidiDeviceInfo> pendingOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceList)
};
