#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/arrow_button.h"

// The 32-pixel row at the top of the device view: a back arrow, the connected device's name and OS
// version, and its free storage as a percentage, a size and a small bar. Everything is read from
// the first DEVICE node, which the information pollers keep current. Message thread only.
class DeviceInfoComponent : public juce::Component,
                            public juce::ValueTree::Listener,
                            public juce::AsyncUpdater
{
public:
    DeviceInfoComponent (juce::ValueTree mainView, juce::ValueTree devices);
    ~DeviceInfoComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    void updateDeviceInfo (const juce::ValueTree& device);
    void clearDeviceInfo();

    // What the row shows, for tests.
    struct Shown
    {
        int productType = 0;
        juce::String name;
        bool storageSupported = false;
        bool fileWritingSupported = false;
        juce::String freeSizeText;
        float freeFraction = 0.0f;
        juce::String freePercentageText;
        juce::String osVersion;
    };
    const Shown& getShown() const noexcept { return shown; }
    ArrowButton& getBackArrow() noexcept { return backArrow; }

    // Where the storage bar lies for a size.
    static juce::Rectangle<int> barBounds (int width, int height);

    static constexpr int arrowWidth = 24;

private:
    void goBack();

    ArrowButton backArrow { "Arrow", ArrowButton::pointsLeft };
    juce::ValueTree mainView, devices;
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInfoComponent)
};
