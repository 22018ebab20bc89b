#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/custom_combo_box.h"
#include "ui/widgets/has_hue.h"

// The explore page's device selector: "My Computer" (id 1), then one item per connected device that
// offers every method of at least one requirement group, with the device index as its id. The
// chosen id goes to EXPLORE "targetMachine". Changes of DEVICES and its nodes rebuild the items once,
// asynchronously, so the information poller's bursts of writes cost one rebuild. Message thread only.
class ConnectedDevicesComboBox : public juce::Component,
                                 public juce::ValueTree::Listener,
                                 public juce::CustomComboBox::Listener,
                                 public juce::ChangeBroadcaster,
                                 public HasHue,
                                 public juce::AsyncUpdater
{
public:
    // A popup row: the device's name on the left; family, OS version and transport on the right.
    class DeviceComboBoxDeviceItem : public juce::CustomComboBoxComponent,
                                     public HasHue
    {
    public:
        explicit DeviceComboBoxDeviceItem (juce::ValueTree device);

        void paint (juce::Graphics&) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
        juce::String getText() override;
        juce::String getDetailText() override;

    private:
        juce::String name;
        juce::String osVersion;
        juce::String familyLabel;
        juce::String transport;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComboBoxDeviceItem)
    };

    ConnectedDevicesComboBox (juce::ValueTree devices, juce::ValueTree explore);
    ~ConnectedDevicesComboBox() override;

    // Adds a method name to a requirement group, creating the groups up to it.
    void addRequiredMethod (const juce::String& methodName, int group);

    // Chooses "My Computer" and tells EXPLORE so, also before the first rebuild of the items and
    // when it is chosen already.
    void selectLocalDeviceWithNotification();

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void comboBoxChanged (juce::CustomComboBox*) override;
    void handleAsyncUpdate() override;

    juce::CustomComboBox& getComboBox() noexcept { return comboBox; }

    static constexpr int localDeviceId = 1;

private:
    void refreshItems();
    bool qualifies (const juce::ValueTree& device) const;

    std::vector<std::vector<juce::String>> requirementGroups;
    juce::CustomComboBox comboBox;
    juce::ValueTree devices;
    juce::ValueTree explore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedDevicesComboBox)
};
