#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "pages/legacy_sysex/os_upgrade_via_device_startup_menu_page.h"
#include "pages/legacy_sysex/send_sysex_thread.h"
#include "pages/legacy_sysex/syx_file_checks_seam.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/progress_bar.h"
#include "ui/widgets/raw_text_button.h"
#include "ui/widgets/small_label.h"

// "SysEx Ferrin": sends a .syx file over any MIDI output, for devices that take no OS through the
// remote procedure calls and for a device started into its startup menu ("recovery mode", over a
// MIDI cable, paced like one). Shown over everything while MAINVIEW "page" is 5; closing it returns
// to MAINVIEW "previousPage". The sending runs on the sender's task; everything else on the message
// thread.
class LegacyOSUpgradePage : public juce::Component,
                            public juce::FileDragAndDropTarget,
                            private juce::Timer,
                            public OSUpgradeViaDeviceStartupMenuPage::Listener
{
public:
    static constexpr int idleIntervalMs = 1000;
    static constexpr int busyIntervalMs = 33;
    // How long a send waits for the port of a device it disconnected to be released.
    static constexpr int portReleaseWaitMs = 3000;

    explicit LegacyOSUpgradePage (juce::ValueTree tree, SyxFileChecks checks = programSyxFileChecks());
    ~LegacyOSUpgradePage() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void recoveryModeDeclined() override;
    void recoveryModeAccepted() override;

    bool isBusy() const { return busy; }
    bool isInRecoveryMode() const { return recoveryMode; }
    bool hasSentAFile() const { return hasSent; }

    // The page's parts, for the tests and the screenshots.
    juce::ComboBox outputSelector;
    ActionButton sendButton { "Send" };
    ActionButton browseButton { "Browse..." };
    FontButton closeButton;
    ActionButton cancelButton { "Cancel" };
    juce::TextEditor fileField;
    ProgressBar progressBar;
    SmallLabel step2 { "2. On your device, navigate to GLOBAL SETTINGS > SYSTEM > USB CONFIG,\nand make sure that USB MIDI is selected" };
    SmallLabel step3 { "3. Select MIDI port for your device or MIDI interface:" };
    SmallLabel step1 { "1. Drop the .syx file on this window or select file:" };
    SmallLabel step4 { "4. On your device, navigate to GLOBAL SETTINGS > SYSTEM > OS UPGRADE" };
    SmallLabel step5 { "5. Click Send" };
    SmallLabel title { "SysEx Ferrin" };
    SendSysexThread sender;
    Overlay overlay;
    SmallLabel lastSentLabel { "Last sent: " };
    SmallLabel lastFileLabel { "Test.syx" };
    SmallLabel noteLabel { "You may continue to drag and drop or select via browse." };
    SmallLabel recoveryStep3 { "3. Press and hold [FUNC] on your device while powering it on. Then press [TRIG 4] to select\nOS UPGRADE. "
                               "For Fennel and legacy devices, please refer to the device manual." };
    SmallLabel recoveryStep2 { "2. Connect the device's MIDI IN port to the MIDI OUT port of the computer's MIDI\ninterface. It is not "
                               "possible to use USB MIDI when upgrading the device OS from the STARTUP menu." };
    SmallLabel recoveryStep4 { "4. Select your MIDI interface:" };
    SmallLabel recoveryHeading { "Recovery mode" };
    SmallLabel recoveryStep5 { "5. Click Send" };
    RawTextButton startupMenuLink { "OS Upgrade via device startup menu" };
    OSUpgradeViaDeviceStartupMenuPage recoveryPage;

    // The strip at the bottom of the window that the panel leaves uncovered: the window's footer.
    static constexpr int footerKeptClear = 40;

private:
    // How far the panel moves up from the middle of the page to stay clear of the footer (0 or less).
    int panelShift() const;

    void timerCallback() override;

    void browse();
    void send();
    void close();
    void outputChanged();

    void sendOSUpgrade();
    void tryToOpenAndSend();
    void sendFinished (bool wholeFileSent);
    void returnToIdle();
    void setControlsEnabled (bool enabled);
    bool canSend() const;
    void updateSendButton();
    void syncFileFromTree();
    void selectTargetOutput();
    void refreshOutputs();
    void fillOutputSelector();
    void updateInstructions (const juce::String& path);
    void chooseFile (const juce::String& path);
    juce::ValueTree deviceWithIndex (int deviceIndex) const;

    bool dragging = false;
    bool busy = false;
    juce::Array<juce::MidiDeviceInfo> outputs;
    juce::ValueTree tree, legacySyx, mainView, devices;
    juce::String draggedPath;
    bool hasSent = false;
    bool recoveryMode = false;
    SyxFileChecks checks;

    // A send waiting for its output to open: the output, the file and until when it waits.
    juce::String pendingOutput;
    juce::String sendingFile;
    juce::uint32 openDeadline = 0;
    bool openPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegacyOSUpgradePage)
};
