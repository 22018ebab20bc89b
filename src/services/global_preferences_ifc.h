/*
 * Keeps users of the preferences apart from the files, locks and threads behind them: apart from
 * the destructors, every operation is pure virtual, and GlobalPreferences implements them. Values
 * go through typed getters and setters. A listener is called without arguments, so it has to ask
 * the getters again to learn what changed.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Typed access to the preferences shared with the companion product Ambrel.
class GlobalPreferencesIfc
{
public:
    // Registered by plain pointer, so a listener must be removed before it is destroyed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // One of the watched values changed, by this process or by the companion.
        virtual void globalPreferencesChanged() = 0;
    };

    virtual ~GlobalPreferencesIfc() = default;

    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;
    virtual void reload() = 0;

    virtual int getAmbrelBufferSize() = 0;
    virtual void setAmbrelBufferSize (int value) = 0;
    virtual int getAsioBufferSize() = 0;
    virtual void setAsioBufferSize (int value) = 0;
    virtual int getAmbrelBufferSafetyMargin() = 0;
    virtual void setAmbrelBufferSafetyMargin (int value) = 0;
    virtual int getUiScaleFactor() = 0;
    virtual void setUiScaleFactor (int percent) = 0;
    virtual bool getTooltipsEnabled() = 0;
    virtual void setTooltipsEnabled (bool value) = 0;
    virtual bool getSliderMouseWheel() = 0;
    virtual void setSliderMouseWheel (bool value) = 0;
    // Hands out the Value itself, not a copy, so that a control can refer to it and follow later
    // changes. Use it on the message thread, where the implementation changes it.
    virtual juce::Value& getSliderMouseWheelValue() = 0;
    virtual bool getShowWelcomeScreen() = 0;
    virtual void setShowWelcomeScreen (bool value) = 0;
    virtual void setIsShowingWelcomeScreen (bool value) = 0;
    virtual bool getIsShowingWelcomeScreen() = 0;
    virtual bool getBufferSizeNotificationDismissed() = 0;
    virtual void setBufferSizeNotificationDismissed (bool value) = 0;
    virtual bool getWindowsPowerPlanNotificationDismissed() = 0;
    virtual void setWindowsPowerPlanNotificationDismissed (bool value) = 0;
    virtual void resetNotificationsDismissed() = 0;
    // There is no setter: through this interface the address can be read but not changed.
    virtual juce::String getServerIpAddress() = 0;
    virtual juce::String getAudioCaptureFolder() = 0;
    virtual void setAudioCaptureFolder (juce::String folder) = 0;
    virtual bool getCheckForUpdates() = 0;
    virtual void setCheckForUpdates (bool value) = 0;
    // GlobalPreferences does not watch this value, the log settings or the upgrade confirmation
    // below, so a change to them alone brings no listener call.
    virtual bool getAutoStartEngine() = 0;
    virtual void setAutoStartEngine (bool value) = 0;
    virtual juce::String getLogLevel() = 0;
    virtual void setLogLevel (juce::String level) = 0;
    virtual int getLogNumFiles() = 0;
    virtual void setLogNumFiles (int count) = 0;
    virtual int getLogFileSize() = 0;
    virtual void setLogFileSize (int bytes) = 0;
    virtual juce::String getLogFlushLevel() = 0;
    virtual void setLogFlushLevel (juce::String level) = 0;
    virtual bool getOSUpgradeNeedsConfirm() = 0;
    virtual void setOSUpgradeNeedsConfirm (bool value) = 0;
    virtual bool getDisableOpenGL() = 0;
    virtual void setDisableOpenGL (bool value) = 0;
};
