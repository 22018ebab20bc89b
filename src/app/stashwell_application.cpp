#include "app/stashwell_application.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "app/application_main.h"
#include "app/application_state.h"
#include "app/display_check.h"
#include "app/system_description.h"
#include "app/top_level_windows.h"
#include "base/global_preferences_folder.h"
#include "base/log.h"
#include "base/norvane_logger.h"
#include "base/thread_checks.h"
#include "base/utf8_text.h"
#include "device_api/partial_file_beside.h"
#include "jobs/ferrin_manager.h"
#include "jobs/private_temp_folder.h"
#include "services/environment_folders.h"
#include "services/ferrin_version.h"
#include "services/global_preferences_file.h"
#include "services/instance_hand_over.h"
#include "services/url_launcher.h"
#include "services/user_settings_file.h"
#include "state/identifiers.h"
#include "state/saved_settings.h"
#include "ui/look_and_feel_installation.h"
#include "ui/unreadable_file_names.h"

StashwellApplication::StashwellApplication() : tree (IDs::TREE), crashHandler (sharedAmbrelFolder())
{
    // A debugger should see a fault itself.
    if (! juce::juce_isRunningUnderDebugger())
        if (! crashHandler.install())
            ferrin::log::error ("Crash reports are off: another crash handler of this process is installed");
}

StashwellApplication::~StashwellApplication()
{
    if (crashHandler.isInstalled())
        crashHandler.remove();
}

const juce::String StashwellApplication::getApplicationName()
{
    return "Ferrin";
}

const juce::String StashwellApplication::getApplicationVersion()
{
    return "2.26.4";
}

bool StashwellApplication::moreThanOneInstanceAllowed()
{
    // One instance per user, through SingleInstance (initialise). Answering false here would put
    // JUCE's own handler in force: one lock for the whole machine, shared by every user, that on
    // Linux never passes the second launch's command line on.
    return true;
}

juce::PropertiesFile::Options StashwellApplication::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Norvane Ferrin";
    options.filenameSuffix = "settings";
    // JUCE 7 on Linux puts the file of an empty folder name into a hidden folder of the home folder;
    // the application-data folder is the place, in a folder named after the application.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (options.applicationName)
                             .getFullPathName();
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void StashwellApplication::initialise (const juce::String&)
{
    // A launch that can show no window says so and ends before it claims the single-instance lock:
    // running on unseen, it would take the files of every later launch.
    const auto& arguments = launchArguments();
    if (const auto problem = missingDisplay())
    {
        withoutDisplay = true;
        endLaunch (noDisplayMessage (*problem, arguments.program), false);
        return;
    }

    x11EventBacklog = std::make_unique<X11EventBacklog>();
    signalEvents = std::make_unique<SignalEvents>();
    // The session ending (SIGHUP), kill and service managers (SIGTERM) and Ctrl+C (SIGINT) end the
    // application through the whole shutdown, as the close button does: the settings are saved.
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        signalEvents->on (signalNumber, [this] { systemRequestedQuit(); });

    // The path goes on as an absolute one: a running instance has a working folder of its own.
    const auto path = absolutePathFromArguments (arguments.files, workingFolder());
    if (! path)
    {
        endLaunch ("Ferrin cannot open \"" + juce::String (printableBytes (arguments.files.front()))
                   + "\": the folder it was started in cannot be found");
        return;
    }
    const auto commandLine = commandLineForPath (*path);

    // The single-instance folder is chosen before the log can be opened: what that choice says is kept
    // and written to the log once it exists.
    const auto earlyLines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (200);
    {
        auto early = std::make_shared<spdlog::logger> ("early", earlyLines);
        early->set_level (spdlog::level::trace);
        NorvaneLogger::setHandle (std::move (early));
    }
    juce::String noInstanceFolder;
    const auto instanceFolder = SingleInstance::defaultFolder (&noInstanceFolder);
    instanceClaim = std::make_unique<SingleInstance::Claim> (instanceFolder, commandLine, [this] (const juce::String& handed) {
        // A quit signal sent before this launch may still wait for the message loop: acted on
        // first, it stops the listening, and the launch, not taken, starts by itself.
        signalEvents->dispatchPending();
        if (instanceClaim != nullptr && instanceClaim->isListening())
            anotherInstanceStarted (handed);
    });
    if (instanceClaim->outcome() == SingleInstance::Claim::Outcome::handedOver)
    {
        setApplicationReturnValue (0);
        quit();
        return;
    }
    if (instanceClaim->outcome() == SingleInstance::Claim::Outcome::notTaken)
    {
        const auto what = path->empty() ? juce::String ("this launch") : "\"" + juce::String (printableBytes (*path)) + "\"";
        endLaunch ("Ferrin is already running but did not take " + what + ": " + instanceClaim->problem()
                   + (noInstanceFolder.isNotEmpty() ? " (" + noInstanceFolder + ")" : juce::String()));
        return;
    }

    // JUCE reads the file without bounds: one it cannot take safely is moved aside first.
    const auto settingsFileOptions = settingsOptions();
    const auto settingsCheck = UserSettingsFile::setAsideIfUnsafe (settingsFileOptions.getDefaultFile());
    // JUCE saves through a temporary file beside the file; a save cut short by a kill leaves it.
    GlobalPreferencesFile::removeLeftoverTemporaries (settingsFileOptions.getDefaultFile());
    userSettings = std::make_unique<juce::ApplicationProperties>();
    userSettings->setStorageParameters (settingsCheck.outcome == UserSettingsFile::Check::Outcome::couldNotMove
                                            ? UserSettingsFile::withoutFile (settingsFileOptions)
                                            : UserSettingsFile::writingThroughLink (settingsFileOptions));

    NorvaneLogger::Options logOptions;
    logOptions.maxFiles = globalPreferences.getLogNumFiles();
    logOptions.maxFileSize = globalPreferences.getLogFileSize();
    logOptions.level = NorvaneLogger::levelFromString (globalPreferences.getLogLevel());
    logOptions.flushLevel = NorvaneLogger::levelFromString (globalPreferences.getLogFlushLevel());
    // The companion product shares these settings: a value this log cannot take must not stop the start.
    const auto replacedLogSettings = NorvaneLogger::replaceUnusableCounts (logOptions);
    NorvaneLogger::initialise (logOptions, "Ferrin.log");

    ferrin::log::info ("Starting Ferrin. Version: {}", ferrin::shownVersion);
    ferrin::log::info ("{}", getSystemDescription());
    if (! replacedLogSettings.empty())
        ferrin::log::warn ("{}", replacedLogSettings);
    for (const auto& warning : environmentWarnings())
        ferrin::log::warn ("{}", warning);
    if (auto logger = NorvaneLogger::get())
        for (const auto& line : earlyLines->last_raw())
            logger->log (line.time, line.source, line.level, line.payload);
    if (const auto line = settingsCheck.describe (settingsFileOptions.getDefaultFile()); line.isNotEmpty())
        ferrin::log::error ("{}", line);
    if (instanceClaim->outcome() == SingleInstance::Claim::Outcome::unguarded)
        ferrin::log::warn ("Running without the single-instance guard: {}", instanceClaim->problem());
    else if (instanceClaim->problem().isNotEmpty())
        ferrin::log::warn ("{}", instanceClaim->problem());
    // What killed runs left (a backup's temporary samples can be gigabytes): a run that still lives
    // keeps its record locked, and its folder stays.
    removeLeftoversOfEndedRuns();
    norvane::midi_rpc::setPartialFileRecorder (&recordPartialFile);

    installLookAndFeel (lookAndFeel, std::make_unique<LookAndFeelNorvane>());

    createStateTree();
    startUpHookResult = startUpHook();
    createCoreObjects();

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *api, *devicePoller, *listingCache, *userSettings, tree,
                                               audioDeviceManager, globalPreferences);
    x11EventBacklog->checkOnVerticalBlankOf (*mainWindow);

    restoreMidiDevices();
    restoreColumns();

    // A folder this user cannot write in (made by a run as root, after sudo -E) would lose every
    // change to the settings without a word: said now, while the window can show it.
    // On a first start the folder is not there yet: it is made now, as the first save would make it.
    if (auto* settings = userSettings->getUserSettings(); settings != nullptr && settings->isValidFile())
    {
        const auto folder = settings->getFile().getParentDirectory();
        if (const auto made = folder.createDirectory(); made.failed())
            tellSettingsCannotBeSaved ("\"" + folder.getFullPathName() + "\" cannot be made: " + made.getErrorMessage());
        else if (const auto problem = EnvironmentFolders::problemWithOwnFolder (folder); problem.isNotEmpty())
            tellSettingsCannotBeSaved (problem);
    }

    devicePoller->startThread();

    if (const auto text = stringHoldingBytes (commandLine))
        anotherInstanceStarted (*text);
    else
        UnreadableFileNames::refuse ({ validText (*path) });
}

void StashwellApplication::endLaunch (const juce::String& reason, bool onTheDesktop)
{
    std::cerr << reason << std::endl;
    // Started from a desktop menu or a file manager, nobody reads standard error.
    if (onTheDesktop)
        (void) UrlLauncher::notifyDesktop (getApplicationName(), reason); // standard error has it too
    setApplicationReturnValue (1);
    quit();
}

void StashwellApplication::tellSettingsCannotBeSaved (const juce::String& reason)
{
    if (settingsUnsaved)
        return; // told once
    settingsUnsaved = true;
    const auto file = userSettings->getUserSettings()->getFile();
    const auto text = "Ferrin cannot save its settings to \"" + file.getFullPathName() + "\": " + reason;
    std::cerr << text << std::endl;
    ferrin::log::error ("{}", text);
    if (mainWindow != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings cannot be saved", text);
}

juce::String StashwellApplication::whySettingsWereNotSaved (const juce::File& file)
{
    if (auto problem = EnvironmentFolders::problemWithOwnFolder (file.getParentDirectory()); problem.isNotEmpty())
        return problem;
    // JUCE writes a temporary file beside it and renames that over it: with the folder fine, the file
    // itself refuses (made immutable, say).
    if (file.exists() && ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "\"" + file.getFullPathName() + "\" cannot be written: " + juce::String (std::strerror (errno));
    return "\"" + file.getFullPathName() + "\" cannot be replaced";
}

void StashwellApplication::createStateTree()
{
    addStateTreeChildren (tree, &undoManager);
}

void StashwellApplication::createCoreObjects()
{
    const auto devices = tree.getChildWithName (IDs::DEVICES);
    devicePoller = std::make_unique<DevicePoller>();
    deviceFactory = std::make_unique<RpcDeviceFactory>();
    deviceCollection = std::make_unique<DeviceCollection> (devices, deviceFactory.get());
    auto manager = std::make_unique<FerrinManager> (*deviceCollection, globalPreferences.getOSUpgradeNeedsConfirm());
    api = std::make_unique<FerrinAPI> (std::move (manager), *deviceCollection);
    devicePingers = std::make_unique<DevicePingers> (devices, *deviceCollection);
    devicePoller->addListener (devicePingers.get());
    listingCache = std::make_unique<ListingCache> (*deviceCollection, devices);
}

void StashwellApplication::restoreMidiDevices()
{
    restoreMidiDevicesFromPorts (tree.getChildWithName (IDs::DEVICES), *userSettings->getUserSettings());
}

void StashwellApplication::restoreColumns()
{
    restoreSavedColumns (tree.getChildWithName (IDs::COLUMNS), *userSettings->getUserSettings());
}

void StashwellApplication::shutdown()
{
    // A launch from now on must not be handed to this instance, which is going.
    if (instanceClaim != nullptr)
        instanceClaim->stopListening();

    if (devicePingers != nullptr && devicePoller != nullptr)
        devicePoller->removeListener (devicePingers.get());

    mainWindow.reset();
    devicePingers.reset();

    auto devices = tree.getChildWithName (IDs::DEVICES);
    if (userSettings != nullptr)
    {
        auto* settings = userSettings->getUserSettings();
        if (settings != nullptr && settings->isValidFile())
            saveDevicesAndColumns (devices, tree.getChildWithName (IDs::COLUMNS), *settings);
        else if (devices.isValid())
            prepareDevicesForSaving (devices);
        // The last chance to say that what the user changed is lost.
        if (settings != nullptr && settings->isValidFile() && ! settings->saveIfNeeded())
            tellSettingsCannotBeSaved (whySettingsWereNotSaved (settings->getFile()));
    }
    userSettings.reset();
    // The settings are written: a launch waiting for the lock may start and read them.
    instanceClaim.reset();

    uninstallLookAndFeel (lookAndFeel);
    listingCache.reset();
    api.reset();
    // The jobs are gone, and with them every user of the temporary folder. Removed here, not by a
    // static at exit: a quit that leaves a request inside the transport ends the process before those run.
    removeJobTempFolder();
    deviceCollection.reset();
    deviceFactory.reset();

    // Without a display no window was made, and asking for the desktop would make JUCE's window
    // system try to open one at exit.
    if (! withoutDisplay)
        deleteRemainingTopLevelWindows();

    if (NorvaneLogger::get() != nullptr)
        NorvaneLogger::shutdown();
}

void StashwellApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (commandLine.isNotEmpty())
        openFile (unquoteCommandLine (commandLine));
}

void StashwellApplication::systemRequestedQuit()
{
    // Hand-overs that arrive between now and the end of the message loop would be lost.
    if (instanceClaim != nullptr)
        instanceClaim->stopListening();
    quit();
}

void StashwellApplication::suspended()
{
    ferrin::log::info ("Computer was suspended");
    tree.getChildWithName (IDs::APPLICATIONSTATUS).setProperty (IDs::wasSuspended, true, nullptr);
}

void StashwellApplication::resumed()
{
    ferrin::log::info ("Computer was resumed");
    tree.getChildWithName (IDs::APPLICATIONSTATUS).setProperty (IDs::wasSuspendedAndResumed, true, nullptr);
}

void StashwellApplication::openFile (const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    openFileInTree (tree, path);
}
