/*
 * Keeps the shared preferences in memory and in step with a settings file that other processes may
 * also change. A setter records its value in properties and in unsaved, then synchroniseWithFile
 * merges the file in and writes the pending changes out; a background thread runs the same
 * synchronisation at each poll. updateCachedValues then compares the watched values with the last
 * copy and calls the listeners on a difference. Locks are taken in the order fileAccess,
 * processLock, stateLock; stateLock is held only for short memory work and is released before file
 * writes and listener calls.
 */
#include "services/global_preferences.h"

#include <utility>

#include "base/global_preferences_folder.h"
#include "base/log.h"
#include "base/stoppable_thread.h"

namespace
{
namespace key
{
// These strings are the names in the settings file. If one is changed, a value saved under the old
// name is no longer found and its getter returns the default.
constexpr const char* ambrelBufferSize = "AmbrelBufferSize";
constexpr const char* asioBufferSize = "AsioBufferSize";
constexpr const char* ambrelBufferSafetyMargin = "AmbrelBufferSafetyMargin";
constexpr const char* uiScaleFactor = "UiScaleFactor";
constexpr const char* tooltipsEnabled = "TooltipsEnabled";
constexpr const char* sliderMouseWheel = "SliderMouseWheel";
constexpr const char* showWelcomeScreen = "ShowWelcomeScreen";
constexpr const char* isShowingWelcomeScreen = "IsShowingWelcomeScreen";
constexpr const char* bufferSizeNotificationDismissed = "BufferSizeNotificationDismissed";
constexpr const char* windowsPowerPlanNotificationDismissed = "WindowsPowerPlanNotificationDismissed";
constexpr const char* serverIpAddress = "ServerIpAddress";
constexpr const char* audioCaptureFolder = "AudioCaptureFolder";
constexpr const char* checkForUpdates = "CheckForUpdates";
constexpr const char* autoStartEngine = "AutoStartEngine";
constexpr const char* logLevel = "LogLevel";
constexpr const char* logNumFiles = "LogNumFiles";
constexpr const char* logFileSize = "LogFileSize";
constexpr const char* logFlushLevel = "LogFlushLevel";
constexpr const char* osUpgradeNeedsConfirm = "OSUpgradeNeedsConfirm";
constexpr const char* disableOpenGL = "DisableOpenGL";
} // namespace key

constexpr const char* settingsFileName = "Global.settings";
constexpr int bufferSizeDefault = 128;
constexpr int safetyMarginDefault = 100;
constexpr int uiScaleDefault = 100;
constexpr int logNumFilesDefault = 10;
// 10 * 1024 * 1024 = 10485760 bytes.
constexpr int logFileSizeDefault = 0xA00000;
// Serves as the default of both the log level and the flush level.
constexpr const char* logLevelDefault = "debug";
constexpr const char* serverIpAddressDefault = "127.0.0.1";

// The nearest multiple of 5 within 50..150; limiting the quotient keeps huge stored values from overflowing.
int roundedScale (int percent)
{
    // For example 113 gives 22.6, rounded to 23, so 115; 20 gives 4, raised to 10, so 50; 1000
    // gives 200, cut to 30, so 150.
    return juce::jlimit (10, 30, juce::roundToInt (static_cast<float> (percent) / 5.0f)) * 5;
}

// Lock-file-wait slices, short enough for a stop request to be seen promptly.
constexpr int lockSliceMs = 50;
} // namespace

GlobalPreferences::Options GlobalPreferences::defaultOptions()
{
    // Only the two paths are set here; the lock wait and the poll period keep the values Options
    // starts with.
    Options o;
    o.folder = sharedAmbrelFolder();
    // Where JUCE keeps an all-users properties file on Linux.
    o.commonFile = juce::File ("/var/Norvane Ambrel").getChildFile (settingsFileName);
    return o;
}

// opts is moved from, so the later initialisers read options instead. Members are initialised in
// the order the class declares them, not in the order of this list: options must stay declared
// before processLock and watchedFile.
GlobalPreferences::GlobalPreferences (Options opts)
    : juce::Thread ("ReloadGlobalPreferences"),
      options (std::move (opts)),
      defaultAudioCaptureFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName()),
      // JUCE would put a relative lock name in the system-wide temporary folder, where another user's
      // lock file blocks every save; an absolute name keeps the lock per user, beside the file.
      processLock (options.folder.getChildFile (lockName).getFullPathName()),
      watchedFile (options.folder.getChildFile (settingsFileName))
{
    if (auto common = GlobalPreferencesFile::readCapped (options.commonFile))
        if (! GlobalPreferencesFile::mergeInto (common->getData(), common->getSize(), commonProperties))
            ferrin::log::error ("Cannot read {}: its values are not used", options.commonFile.getFullPathName());
    // A lookup tries properties, then commonProperties, then the default its getter passes. The
    // set keeps a pointer, so commonProperties has to live as long as properties is used. Values
    // from the common file are not copied into the user's file, because a save is built from
    // onDisk and unsaved alone.
    properties.setFallbackPropertySet (&commonProperties);

    GlobalPreferencesFile::removeLeftoverTemporaries (watchedFile.getFile());
    // If a lock cannot be had in time, the start goes on with common values and defaults, and the
    // watcher tries again at its next poll.
    synchroniseWithFile();
    // The watched copy starts as the getters read now, so the first change is the first notification.
    cached = readWatchedValues();
    mirrorSliderMouseWheel (cached.sliderMouseWheel);
    // Started last, because the watcher uses the members set up above, cached and onDisk among
    // them.
    startThread();
}

GlobalPreferences::~GlobalPreferences()
{
    // The watcher goes first because it can post an async update; only after that does cancelling
    // leave none pending.
    stopThreadWithoutKill (*this, 1000);
    cancelPendingUpdate();
    // Last chance to write changes that earlier calls had to leave in unsaved, for instance
    // because another process held the lock.
    synchroniseWithFile();
}

void GlobalPreferences::run()
{
    while (! threadShouldExit())
    {
        // A notify ends the wait early, so the exit flag is checked again before the file is
        // touched.
        wait (options.pollPeriodMs);
        if (threadShouldExit())
            return;
        reloadIfFileChanged();
    }
}

void GlobalPreferences::reload()
{
    // Does the watcher's work on the calling thread, so listeners may be called on that thread
    // before this returns.
    reloadIfFileChanged();
}

void GlobalPreferences::reloadIfFileChanged()
{
    // True only when the file was read again. A save of this process's own changes does not count;
    // set() updates the cached values itself.
    if (synchroniseWithFile())
        updateCachedValues();
}

bool GlobalPreferences::enterProcessLock()
{
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        // The unsigned subtraction stays right when the millisecond counter wraps round to zero.
        const auto waited = static_cast<int> (juce::Time::getMillisecondCounter() - start);
        // With lockWaitMs at 120 the slices are about 50, 50 and 20, then 0, which is one last try
        // without waiting. The lower limit matters: JUCE takes a negative timeout as waiting for
        // ever.
        const auto slice = juce::jlimit (0, lockSliceMs, options.lockWaitMs - waited);
        if (processLock.enter (slice))
            return true;
        // Only the watcher gives up early on a stop; the last save at destruction gets the whole wait.
        if (slice == 0 || (juce::Thread::getCurrentThread() == static_cast<juce::Thread*> (this) && threadShouldExit()))
            return false;
    }
}

// Reads the file if it changed, then saves pending changes, all under one hold of both locks.
// fileAccess is needed as well as processLock, because a JUCE InterProcessLock that is already
// held lets other threads of the same process enter. Returns false both when nothing was reread
// and when a lock timed out; after a timeout the changes stay in unsaved for the next call.
bool GlobalPreferences::synchroniseWithFile()
{
    // Tried in a loop rather than with a timed lock, whose wait ThreadSanitizer cannot follow.
    std::unique_lock<std::recursive_mutex> access (fileAccess, std::try_to_lock);
    for (const auto start = juce::Time::getMillisecondCounter(); ! access.owns_lock(); access.try_lock())
    {
        // Each of the two locks has its own allowance: with lockWaitMs at 200 a call can block for
        // about 400 ms before it gives up.
        if (static_cast<int> (juce::Time::getMillisecondCounter() - start) >= options.lockWaitMs)
            return false;
        juce::Thread::sleep (1);
    }
    if (! enterProcessLock())
        return false;

    bool reloaded = false;
    if (watchedFile.hasChanged())
    {
        auto data = watchedFile.read();
        juce::PropertySet loaded;
        // An absent file, or an empty one, holds nothing; any other that cannot be read holds what
        // another program wrote, which this one must not overwrite.
        const bool readable = data ? (data->isEmpty() || GlobalPreferencesFile::mergeInto (data->getData(), data->getSize(), loaded))
                                   : ! GlobalPreferencesFile::stampOf (watchedFile.getFile()).exists;
        // No value here means that the file exists but cannot be read, and this blocks saving
        // below until a later read succeeds.
        onDisk = readable ? std::optional (loaded.getAllProperties()) : std::nullopt;
        // Each newly seen state of the file may log the refusal once more.
        refusalLogged = false;

        // One hold covers both loops, so a getter cannot see the file's older value in between.
        // With 256 in the file and 64 in unsaved, readers find 64 once the lock is released.
        const juce::ScopedLock sl (stateLock);
        const auto& fromFile = loaded.getAllProperties();
        for (int i = 0; i < fromFile.size(); ++i)
            properties.setValue (fromFile.getAllKeys()[i], fromFile.getAllValues()[i]);
        // Values set here since the last save are newer than the file's.
        for (int i = 0; i < unsaved.size(); ++i)
            properties.setValue (unsaved.getAllKeys()[i], unsaved.getAllValues()[i]);
        reloaded = true;
    }

    juce::StringPairArray saving;
    {
        const juce::ScopedLock sl (stateLock);
        // Saving works on a copy, so getters and setters on other threads are not held up by the
        // disk.
        saving = unsaved;
    }
    if (saving.size() > 0 && ! onDisk)
    {
        if (! std::exchange (refusalLogged, true))
            ferrin::log::error ("Cannot read {}: it is left as it is, and changed preferences are kept until it can be read",
                                watchedFile.getFile().getFullPathName());
    }
    else if (saving.size() > 0)
    {
        // The file as it is now plus this process's changes: what another program removed stays removed.
        auto toSave = *onDisk;
        // For a key in both, the pending value wins: a file with A=1, B=2 and a pending B=3 gives
        // A=1, B=3.
        toSave.addArray (saving);
        // After a failed write unsaved is left whole, so the next synchronisation tries again.
        if (GlobalPreferencesFile::write (toSave, watchedFile.getFile()))
        {
            // Keeps the next cycle from taking this process's own write for a change made by
            // another program. It relies on processLock still being held.
            watchedFile.markCurrentAsSeen();
            onDisk = toSave;
            const juce::ScopedLock sl (stateLock);
            // A value set again while writing stays unsaved.
            for (int i = 0; i < saving.size(); ++i)
            {
                // If 64 was written and 128 was set meanwhile, the values differ and 128 stays for
                // the next save.
                const auto index = unsaved.getAllKeys().indexOf (saving.getAllKeys()[i]);
                if (index >= 0 && unsaved.getAllValues()[index] == saving.getAllValues()[i])
                    unsaved.remove (index);
            }
        }
    }

    // Reached by each path after the lock was entered. A return added above must release it too,
    // or other processes stay locked out.
    processLock.exit();
    return reloaded;
}

// The fields read here are the ones whose change calls the listeners; the log settings, the server
// address, the engine auto-start and the upgrade confirmation are not among them. The getters take
// stateLock again, which is allowed because a JUCE CriticalSection is re-entrant, and the outer
// hold makes the copy consistent. The scale is compared after rounding: a change from 101 to 102
// is 100 both times and notifies nobody.
GlobalPreferences::CachedValues GlobalPreferences::readWatchedValues()
{
    const juce::ScopedLock sl (stateLock);
    CachedValues v;
    v.ambrelBufferSize = getAmbrelBufferSize();
    v.asioBufferSize = getAsioBufferSize();
    v.ambrelBufferSafetyMargin = getAmbrelBufferSafetyMargin();
    v.uiScaleFactor = getUiScaleFactor();
    v.tooltipsEnabled = getTooltipsEnabled();
    v.sliderMouseWheel = getSliderMouseWheel();
    v.showWelcomeScreen = getShowWelcomeScreen();
    v.isShowingWelcomeScreen = getIsShowingWelcomeScreen();
    v.checkForUpdates = getCheckForUpdates();
    v.bufferSizeNotificationDismissed = getBufferSizeNotificationDismissed();
    v.windowsPowerPlanNotificationDismissed = getWindowsPowerPlanNotificationDismissed();
    v.audioCaptureFolder = getAudioCaptureFolder();
    v.disableOpenGL = getDisableOpenGL();
    return v;
}

void GlobalPreferences::updateCachedValues()
{
    const auto now = readWatchedValues();
    bool changed = false;
    {
        const juce::ScopedLock sl (stateLock);
        // Comparing and storing under one lock means that when two threads see the same change,
        // only the first one notifies.
        changed = ! (now == cached);
        if (changed)
            cached = now;
    }
    mirrorSliderMouseWheel (now.sliderMouseWheel);

    if (changed)
    {
        // Listeners run on the thread that found the change, which may be the watcher, so they
        // must not assume the message thread. The mutex is recursive, so a callback may add or
        // remove listeners or set a preference, which can lead to a nested notification.
        const std::lock_guard<std::recursive_mutex> lock (listenerMutex);
        listeners.call ([] (GlobalPreferencesIfc::Listener& l) { l.globalPreferencesChanged(); });
    }
}

void GlobalPreferences::mirrorSliderMouseWheel (bool value)
{
    // juce::Value is not thread-safe: the watcher hands the change to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        sliderMouseWheelValue = value;
    else
        triggerAsyncUpdate();
}

void GlobalPreferences::handleAsyncUpdate()
{
    // Reads the value afresh, so several changes merged into one async update end with the latest.
    sliderMouseWheelValue = getSliderMouseWheel();
}

void GlobalPreferences::addListener (GlobalPreferencesIfc::Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> lock (listenerMutex);
    listeners.add (listener);
}

void GlobalPreferences::removeListener (GlobalPreferencesIfc::Listener* listener)
{
    // Waits for a notification running on another thread, so once this returns a listener can be
    // destroyed without being called again.
    const std::lock_guard<std::recursive_mutex> lock (listenerMutex);
    listeners.remove (listener);
}

int GlobalPreferences::getInt (const char* k, int defaultValue)
{
    const juce::ScopedLock sl (stateLock);
    // The default applies only when the key is in neither set. Stored text that is not a number
    // reads as 0, not as the default.
    return properties.getIntValue (k, defaultValue);
}

bool GlobalPreferences::getBool (const char* k, bool defaultValue)
{
    const juce::ScopedLock sl (stateLock);
    // JUCE reads the text as a number and takes non-zero as true; set() stores booleans as "1" and
    // "0".
    return properties.getBoolValue (k, defaultValue);
}

juce::String GlobalPreferences::getString (const char* k, const juce::String& defaultValue)
{
    const juce::ScopedLock sl (stateLock);
    return properties.getValue (k, defaultValue);
}

void GlobalPreferences::set (const char* k, const juce::var& value)
{
    {
        // Both sets change under one hold, so a reload on another thread cannot put the file's
        // value back before unsaved has the new one. Getters see the value at once, even if the
        // save has to wait for a later call.
        const juce::ScopedLock sl (stateLock);
        properties.setValue (k, value);
        unsaved.set (k, value.toString());
    }
    // Reload first, so that a value the companion wrote since the last cycle is not overwritten.
    synchroniseWithFile();
    // Runs whatever the synchronisation returned, because the value in memory has changed either
    // way.
    updateCachedValues();
}

int GlobalPreferences::getAmbrelBufferSize() { return getInt (key::ambrelBufferSize, bufferSizeDefault); }
void GlobalPreferences::setAmbrelBufferSize (int value) { set (key::ambrelBufferSize, value); }
int GlobalPreferences::getAsioBufferSize() { return getInt (key::asioBufferSize, bufferSizeDefault); }
void GlobalPreferences::setAsioBufferSize (int value) { set (key::asioBufferSize, value); }
int GlobalPreferences::getAmbrelBufferSafetyMargin() { return getInt (key::ambrelBufferSafetyMargin, safetyMarginDefault); }
void GlobalPreferences::setAmbrelBufferSafetyMargin (int value) { set (key::ambrelBufferSafetyMargin, value); }
// Rounded on reading too, since the file may hold any number; the setter stores 112 as 110.
int GlobalPreferences::getUiScaleFactor() { return roundedScale (getInt (key::uiScaleFactor, uiScaleDefault)); }
void GlobalPreferences::setUiScaleFactor (int percent) { set (key::uiScaleFactor, roundedScale (percent)); }
bool GlobalPreferences::getTooltipsEnabled() { return getBool (key::tooltipsEnabled, false); }
void GlobalPreferences::setTooltipsEnabled (bool value) { set (key::tooltipsEnabled, value); }
bool GlobalPreferences::getSliderMouseWheel() { return getBool (key::sliderMouseWheel, false); }
void GlobalPreferences::setSliderMouseWheel (bool value) { set (key::sliderMouseWheel, value); }
// Hands out the Value itself, which belongs to the message thread; callers must use it there.
juce::Value& GlobalPreferences::getSliderMouseWheelValue() { return sliderMouseWheelValue; }
bool GlobalPreferences::getShowWelcomeScreen() { return getBool (key::showWelcomeScreen, true); }
void GlobalPreferences::setShowWelcomeScreen (bool value) { set (key::showWelcomeScreen, value); }
void GlobalPreferences::setIsShowingWelcomeScreen (bool value) { set (key::isShowingWelcomeScreen, value); }
bool GlobalPreferences::getIsShowingWelcomeScreen() { return getBool (key::isShowingWelcomeScreen, false); }
bool GlobalPreferences::getBufferSizeNotificationDismissed() { return getBool (key::bufferSizeNotificationDismissed, false); }
void GlobalPreferences::setBufferSizeNotificationDismissed (bool value) { set (key::bufferSizeNotificationDismissed, value); }
bool GlobalPreferences::getWindowsPowerPlanNotificationDismissed() { return getBool (key::windowsPowerPlanNotificationDismissed, false); }
void GlobalPreferences::setWindowsPowerPlanNotificationDismissed (bool value) { set (key::windowsPowerPlanNotificationDismissed, value); }

void GlobalPreferences::resetNotificationsDismissed()
{
    // Two separate changes: each is saved by itself, and listeners may be called twice, the first
    // time with only one flag reset.
    setBufferSizeNotificationDismissed (false);
    setWindowsPowerPlanNotificationDismissed (false);
}

// Only read here: the address comes from one of the two settings files, or else is the loopback
// default.
juce::String GlobalPreferences::getServerIpAddress() { return getString (key::serverIpAddress, serverIpAddressDefault); }
// Without a stored folder this is the user's music folder, as looked up once at construction.
juce::String GlobalPreferences::getAudioCaptureFolder() { return getString (key::audioCaptureFolder, defaultAudioCaptureFolder); }
void GlobalPreferences::setAudioCaptureFolder (juce::String folder) { set (key::audioCaptureFolder, folder); }
bool GlobalPreferences::getCheckForUpdates() { return getBool (key::checkForUpdates, true); }
void GlobalPreferences::setCheckForUpdates (bool value) { set (key::checkForUpdates, value); }
bool GlobalPreferences::getAutoStartEngine() { return getBool (key::autoStartEngine, true); }
void GlobalPreferences::setAutoStartEngine (bool value) { set (key::autoStartEngine, value); }
juce::String GlobalPreferences::getLogLevel() { return getString (key::logLevel, logLevelDefault); }
void GlobalPreferences::setLogLevel (juce::String level) { set (key::logLevel, level); }
int GlobalPreferences::getLogNumFiles() { return getInt (key::logNumFiles, logNumFilesDefault); }
void GlobalPreferences::setLogNumFiles (int count) { set (key::logNumFiles, count); }
int GlobalPreferences::getLogFileSize() { return getInt (key::logFileSize, logFileSizeDefault); }
void GlobalPreferences::setLogFileSize (int bytes) { set (key::logFileSize, bytes); }
juce::String GlobalPreferences::getLogFlushLevel() { return getString (key::logFlushLevel, logLevelDefault); }
void GlobalPreferences::setLogFlushLevel (juce::String level) { set (key::logFlushLevel, level); }
bool GlobalPreferences::getOSUpgradeNeedsConfirm() { return getBool (key::osUpgradeNeedsConfirm, true); }
void GlobalPreferences::setOSUpgradeNeedsConfirm (bool value) { set (key::osUpgradeNeedsConfirm, value); }
bool GlobalPreferences::getDisableOpenGL() { return getBool (key::disableOpenGL, false); }
void GlobalPreferences::setDisableOpenGL (bool value) { set (key::disableOpenGL, value); }
