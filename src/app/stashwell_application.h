#pragma once

#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/main_window.h"
#include "app/signal_events.h"
#include "app/x11_event_backlog.h"
#include "jobs/ferrin_api.h"
#include "services/crash_handler.h"
#include "services/global_preferences.h"
#include "services/single_instance.h"
#include "state/device_collection.h"
#include "state/device_pingers.h"
#include "state/device_poller.h"
#include "state/listing_cache.h"
#include "state/rpc_device_factory.h"
#include "ui/look_and_feel_norvane.h"

// The program's application object: owns every long-lived service and the root of the state tree,
// starts them in a fixed order on the message thread, and tears them down in a fixed order.
class StashwellApplication : public juce::JUCEApplication
{
public:
    StashwellApplication();
    ~StashwellApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;

    void openFile (const juce::String& path);

    juce::ValueTree getTree() const { return tree; }
    MainWindow* getMainWindow() const { return mainWindow.get(); }

    // The per-user settings file's options.
    static juce::PropertiesFile::Options settingsOptions();

protected:
    // Runs in initialise before the core objects exist. What it returns is kept until the application
    // object has gone, after every service that might use it. The product has nothing to add.
    virtual std::shared_ptr<void> startUpHook() { return {}; }

    // For the start-up hook: actions for signals, run on the message thread.
    SignalEvents& getSignalEvents() { return *signalEvents; }

private:
    // Ends a launch that cannot run: the reason on standard error and, with a display, in a desktop
    // notification; exit status 1.
    void endLaunch (const juce::String& reason, bool onTheDesktop = true);
    // Tells the user once that the settings cannot be saved and why: on standard error, in the log and,
    // while the main window exists, in a message box.
    void tellSettingsCannotBeSaved (const juce::String& reason);
    static juce::String whySettingsWereNotSaved (const juce::File& settingsFile);
    void createStateTree();
    void createCoreObjects();
    void restoreMidiDevices();
    void restoreColumns();

    std::shared_ptr<void> startUpHookResult; // first: it outlives every service below

    GlobalPreferences globalPreferences;
    std::unique_ptr<juce::ApplicationProperties> userSettings;
    std::unique_ptr<MainWindow> mainWindow;
    bool withoutDisplay = false;  // the launch found no display and ends
    bool settingsUnsaved = false; // the user has been told that the settings cannot be saved
    std::unique_ptr<FerrinAPI> api;
    std::unique_ptr<LookAndFeelNorvane> lookAndFeel;
    juce::ValueTree tree;
    std::unique_ptr<RpcDeviceFactory> deviceFactory;
    std::unique_ptr<DeviceCollection> deviceCollection;
    std::unique_ptr<DevicePingers> devicePingers;
    std::unique_ptr<DevicePoller> devicePoller;
    std::unique_ptr<ListingCache> listingCache;
    juce::UndoManager undoManager;
    juce::AudioDeviceManager audioDeviceManager;
    CrashHandler crashHandler;

    std::unique_ptr<SignalEvents> signalEvents;
    std::unique_ptr<X11EventBacklog> x11EventBacklog;
    std::unique_ptr<SingleInstance::Claim> instanceClaim;
};
