#pragma once

#include <mutex>
#include <optional>

#include "services/global_preferences_file.h"
#include "services/global_preferences_ifc.h"

// The preferences shared with the companion product, in "Global.settings" under an inter-process
// lock. A watcher thread looks at the file every poll period and tells the listeners when one of
// the watched values changed. Getters never wait for the file or the lock; setters and the watcher
// wait for the lock at most lockWaitMs, and a save that missed it is made at the next cycle.
class GlobalPreferences final : public GlobalPreferencesIfc,
                                private juce::Thread,
                                private juce::AsyncUpdater
{
public:
    struct Options
    {
        juce::File folder;     // holds Global.settings and the lock file
        juce::File commonFile; // the all-users fallback, read once; normally absent
        int pollPeriodMs = 5000;
        int lockWaitMs = 250;
    };

    static Options defaultOptions();
    static constexpr const char* lockName = "AmbrelGlobalPreferencesLock";

    explicit GlobalPreferences (Options options = defaultOptions());
    ~GlobalPreferences() override;

    const juce::File& getFile() const { return watchedFile.getFile(); }

    void addListener (GlobalPreferencesIfc::Listener* listener) override;
    void removeListener (GlobalPreferencesIfc::Listener* listener) override;
    void reload() override;

    int getAmbrelBufferSize() override;
    void setAmbrelBufferSize (int value) override;
    int getAsioBufferSize() override;
    void setAsioBufferSize (int value) override;
    int getAmbrelBufferSafetyMargin() override;
    void setAmbrelBufferSafetyMargin (int value) override;
    int getUiScaleFactor() override;
    void setUiScaleFactor (int percent) override;
    bool getTooltipsEnabled() override;
    void setTooltipsEnabled (bool value) override;
    bool getSliderMouseWheel() override;
    void setSliderMouseWheel (bool value) override;
    juce::Value& getSliderMouseWheelValue() override;
    bool getShowWelcomeScreen() override;
    void setShowWelcomeScreen (bool value) override;
    void setIsShowingWelcomeScreen (bool value) override;
    bool getIsShowingWelcomeScreen() override;
    bool getBufferSizeNotificationDismissed() override;
    void setBufferSizeNotificationDismissed (bool value) override;
    bool getWindowsPowerPlanNotificationDismissed() override;
    void setWindowsPowerPlanNotificationDismissed (bool value) override;
    void resetNotificationsDismissed() override;
    juce::String getServerIpAddress() override;
    juce::String getAudioCaptureFolder() override;
    void setAudioCaptureFolder (juce::String folder) override;
    bool getCheckForUpdates() override;
    void setCheckForUpdates (bool value) override;
    bool getAutoStartEngine() override;
    void setAutoStartEngine (bool value) override;
    juce::String getLogLevel() override;
    void setLogLevel (juce::String level) override;
    int getLogNumFiles() override;
    void setLogNumFiles (int count) override;
    int getLogFileSize() override;
    void setLogFileSize (int bytes) override;
    juce::String getLogFlushLevel() override;
    void setLogFlushLevel (juce::String level) override;
    bool getOSUpgradeNeedsConfirm() override;
    void setOSUpgradeNeedsConfirm (bool value) override;
    bool getDisableOpenGL() override;
    void setDisableOpenGL (bool value) override;

private:
    // The thirteen watched values, for change detection only.
    struct CachedValues
    {
        int ambrelBufferSize = 0, asioBufferSize = 0, ambrelBufferSafetyMargin = 0, uiScaleFactor = 0;
        bool tooltipsEnabled = false, sliderMouseWheel = false, showWelcomeScreen = false,
             isShowingWelcomeScreen = false, checkForUpdates = false, bufferSizeNotificationDismissed = false,
             windowsPowerPlanNotificationDismissed = false, disableOpenGL = false;
        juce::String audioCaptureFolder;

        bool operator== (const CachedValues&) const = default;
    };

    void run() override;
    void handleAsyncUpdate() override;

    void reloadIfFileChanged();
    void updateCachedValues();
    CachedValues readWatchedValues();
    void mirrorSliderMouseWheel (bool value);

    // Under the in-process file mutex and the inter-process lock: reloads the file when it changed
    // (own unsaved values win over it), then saves the unsaved values. True when it reloaded.
    bool synchroniseWithFile();
    [[nodiscard]] bool enterProcessLock();

    int getInt (const char* key, int defaultValue);
    bool getBool (const char* key, bool defaultValue);
    juce::String getString (const char* key, const juce::String& defaultValue);
    void set (const char* key, const juce::var& value);

    const Options options;
    const juce::String defaultAudioCaptureFolder;
    juce::InterProcessLock processLock;
    std::recursive_mutex fileAccess; // one file operation at a time in this process
    GlobalPreferencesFile::WatchedFile watchedFile;
    // Guarded by fileAccess: the file's keys as last read or written; nothing while it cannot be
    // read, when no save may replace it.
    std::optional<juce::StringPairArray> onDisk = juce::StringPairArray (false);
    bool refusalLogged = false;

    juce::CriticalSection stateLock; // guards everything below; never held while waiting
    juce::PropertySet properties { false };
    juce::PropertySet commonProperties { false };
    juce::StringPairArray unsaved { false };
    CachedValues cached;

    juce::Value sliderMouseWheelValue; // changed on the message thread only

    std::recursive_mutex listenerMutex;
    juce::ListenerList<GlobalPreferencesIfc::Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (GlobalPreferences)
};
