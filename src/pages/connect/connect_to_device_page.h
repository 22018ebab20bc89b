#pragma once

#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/ferrin_api_ifc.h"
#include "jobs/ferrin_task.h"
#include "pages/connect/connect_page_parts.h"
#include "pages/connect/os_upgrade_drop_overlay.h"
#include "pages/connect/os_upgrade_end_overlay.h"
#include "pages/connect/update_notification_component.h"
#include "services/http_client_factory.h"
#include "services/key_value_sender.h"
#include "services/update_checker.h"
#include "ui/widgets/labeled_on_off_button.h"
#include "ui/widgets/raw_text_button.h"
#include "ui/widgets/small_label.h"

// The page shown while no device is connected: the MIDI port pair of a device, the remembered
// devices available now (an OS file dropped on the page goes to the one available device), the
// way to the legacy SysEx page and the switch of the online update check. It runs the start-up
// update check and usage ping, shows the new-version banner, and asks for the device's
// confirmation when an OS upgrade has finished. Message thread, but for onUpdatesAvailable.
class ConnectToDevicePage : public juce::Component,
                            public juce::Button::Listener,
                            public UpdateChecker::Listener,
                            public FerrinApiIfc::Listener,
                            public FerrinTask::Listener,
                            public juce::FileDragAndDropTarget
{
public:
    using OSUpgradeDropOverlay = ::OSUpgradeDropOverlay;
    using OsUpgradeEndOverlay = ::OsUpgradeEndOverlay;

    static constexpr const char* updateCheckKey = "update_check";

    ConnectToDevicePage (juce::ValueTree devices, juce::ValueTree mainView, juce::ApplicationProperties& settings, DevicePoller& poller,
                         FerrinApiIfc& api, bool osUpgradeNeedsConfirm, UpdateChecker& updateChecker,
                         const HttpClientFactory& httpClients = {}, ConnectPageParts parts = programConnectPageParts());
    ~ConnectToDevicePage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

    void onUpdatesAvailable (UpdateChecker::ProductData data) override;
    void onUpdateCheckFinished() override {}

    void taskAdded (std::shared_ptr<FerrinTask> task) override;
    void statusChanged (std::shared_ptr<FerrinTask> task) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The page's parts, for the tests and the screenshots.
    ConnectPagePart& getPortSelector() { return *portSelector; }
    RememberedConnectionsPart& getPreviouslyUsed() { return *previouslyUsed; }
    SmallLabel& getTitle() { return titleLabel; }
    SmallLabel& getHint() { return hintLabel; }
    SmallLabel& getTrouble() { return troubleLabel; }
    RawTextButton& getSysexLink() { return sysexLink; }
    LabeledOnOffButton& getUpdateSwitch() { return updateSwitch; }
    UpdateNotificationComponent& getBanner() { return banner; }
    OsUpgradeEndOverlay& getEndOverlay() { return endOverlay; }
    OSUpgradeDropOverlay& getDropOverlay() { return dropOverlay; }

private:
    bool updateCheckIsOn() const;

    juce::ValueTree mainView;
    juce::ValueTree devices;
    ConnectPageParts parts;
    std::unique_ptr<ConnectPagePart> portSelector;
    SmallLabel titleLabel { "MIDI Devices" };
    SmallLabel hintLabel { "Select MIDI ports for your device." };
    SmallLabel troubleLabel { "If you're having trouble connecting to or updating your device, or you want to use\nthe early STARTUP menu," };
    RawTextButton sysexLink { "go to the SYSEX FERRIN page." };
    LabeledOnOffButton updateSwitch { "Check online for new versions of Ferrin" };
    juce::ApplicationProperties& settings;
    DevicePoller& poller;
    std::unique_ptr<RememberedConnectionsPart> previouslyUsed;
    UpdateChecker& updateChecker;
    UpdateNotificationComponent banner { "New version available! Click to open in browser", UpdateNotificationComponent::supportPage() };
    KeyValueSender usagePing;
    OsUpgradeEndOverlay endOverlay;
    FerrinApiIfc& api;
    OSUpgradeDropOverlay dropOverlay;
    // The tasks the page follows, so that it can leave them when it goes.
    std::vector<std::weak_ptr<FerrinTask>> followedTasks;
    // Made here, on the message thread, before the checker can call: its thread only copies it, as
    // the first weak reference to a component is made without a lock.
    const juce::Component::SafePointer<ConnectToDevicePage> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectToDevicePage)
};
