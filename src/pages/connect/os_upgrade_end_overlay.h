#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shown over the connect page when an OS upgrade has finished: the device asks for a confirmation
// of the new OS. Without that confirmation there is nothing to say and it hides itself at once;
// with it, it stays until "OK", space, return or escape. It takes the keyboard focus a second after
// it appeared, so that those keys reach it.
class OsUpgradeEndOverlay : public juce::Component,
                            private juce::Timer
{
public:
    static constexpr int focusDelayMs = 1000;

    explicit OsUpgradeEndOverlay (bool needsConfirmation);

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::TextButton& getOkButton() { return okButton; }

private:
    void timerCallback() override;

    const juce::String title { "OS UPGRADE" };
    const juce::String message { "Press YES on your device to finish OS UPGRADE or NO to cancel.\n\nReconnect once device reboot is complete." };
    juce::TextButton okButton { "OK", "OK" };
    const bool needsConfirmation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OsUpgradeEndOverlay)
};
