#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/action_button.h"
#include "ui/widgets/small_label.h"

// The question inside the legacy SysEx page whether to turn recovery mode on (an OS sent to a
// device started into its startup menu, over a MIDI cable). It only reports the answer.
class OSUpgradeViaDeviceStartupMenuPage : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void recoveryModeDeclined() = 0;
        virtual void recoveryModeAccepted() = 0;
    };

    OSUpgradeViaDeviceStartupMenuPage();

    void paint (juce::Graphics&) override;
    void resized() override;

    SmallLabel title { "OS upgrade via device startup menu" };
    SmallLabel explanation { "Use this mode when trying to recover from a device that\ndoesn't start because of a faulty OS. Activate here and\n"
                             "follow the new instructions upon confirmation." };
    SmallLabel note { "This mode will be deactivated once you exit the SysEx\nFerrin page." };
    SmallLabel question { "Would you like to turn on recovery mode?" };
    ActionButton yesButton { "Yes" };
    ActionButton noButton { "No" };

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSUpgradeViaDeviceStartupMenuPage)
};
