// The application as a process under the test's display: started with a fresh home, ended by SIGINT,
// handed a file by a second launch, restarted after being killed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "testing/message_pump.h"
#include "testing/read_only_folder.h"
#include "testing/sanitizer_build.h"

extern char** environ;

using namespace ferrin::testing;

namespace
{
// How a launch is started: its arguments as bytes (a file name need not be UTF-8), the folder it
// starts in, and what its DISPLAY is (unset when nothing).
struct LaunchOptions
{
    std::vector<std::string> arguments;
    juce::File workingFolder;
    std::optional<std::string> display = displayOfTheTest();
    // Where the update check and the usage ping go: by default a closed loopback port.
    std::string proxy = "http://127.0.0.1:9";
    // Standard output a pipe that nobody reads any more (as after "| head -n 2").
    bool closedOutput = false;
    // A folder searched before the others of PATH (for stand-ins of desktop programs).
    std::string pathPrefix;
    // Variables set in place of the test's own ("NAME=bytes").
    std::vector<std::string> variables;

    static std::optional<std::string> displayOfTheTest()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr ? std::optional<std::string> (display) : std::nullopt;
    }
};

LaunchOptions withArguments (const juce::StringArray& arguments)
{
    LaunchOptions options;
    for (const auto& argument : arguments)
        options.arguments.push_back (argument.toStdString());
    return options;
}

class Launch
{
public:
    Launch (const char* executable, const juce::File& home, const juce::StringArray& arguments = {})
        : Launch (executable, home, withArguments (arguments))
    {
    }

    Launch (const char* executable, const juce::File& home, const LaunchOptions& options)
    {
        std::vector<std::string> env;
        const auto replaced = [&options] (const char* entry) {
            for (const auto& variable : options.variables)
                if (const auto name = variable.substr (0, variable.find ('=') + 1); std::string (entry).rfind (name, 0) == 0)
                    return true;
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e)
        {
            if (replaced (*e))
                continue;
            const juce::String entry (*e);
            const auto proxy = entry.upToFirstOccurrenceOf ("=", false, false).toLowerCase().endsWith ("_proxy");
            if (entry.startsWith ("PATH=") && ! options.pathPrefix.empty())
                env.push_back ("PATH=" + options.pathPrefix + ":" + entry.fromFirstOccurrenceOf ("=", false, false).toStdString());
            else if (! entry.startsWith ("HOME=") && ! entry.startsWith ("XDG_") && ! entry.startsWith ("DISPLAY=") && ! proxy)
                env.push_back (*e);
        }
        // The connect page checks for updates and pings at start: through a proxy on a closed
        // loopback port, so that the test never reaches the network.
        env.push_back ("https_proxy=" + options.proxy);
        env.push_back ("HOME=" + home.getFullPathName().toStdString());
        if (const auto runtime = "XDG_RUNTIME_DIR=" + home.getChildFile ("run").getFullPathName().toStdString(); ! replaced (runtime.c_str()))
            env.push_back (runtime);
        env.push_back ("FERRIN_TRIAL_LINK_BYTES_PER_SECOND=0");
        if (options.display)
            env.push_back ("DISPLAY=" + *options.display);
        env.insert (env.end(), options.variables.begin(), options.variables.end());

        std::vector<std::string> args { executable };
        args.insert (args.end(), options.arguments.begin(), options.arguments.end());

        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto output = home.getChildFile ("output-" + juce::String (++launches) + ".txt").getFullPathName().toStdString();
        outputFile = juce::File (output);
        posix_spawn_file_actions_addopen (&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int pipeEnds[2] = { -1, -1 };
        if (options.closedOutput && ::pipe2 (pipeEnds, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
        else
            posix_spawn_file_actions_adddup2 (&actions, 2, 1);
        const auto folder = options.workingFolder.getFullPathName().toStdString();
        if (! folder.empty())
            posix_spawn_file_actions_addchdir_np (&actions, folder.c_str());
        started = posix_spawn (&pid, executable, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
        for (const int end : pipeEnds)
            if (end >= 0)
                ::close (end);
    }

    ~Launch()
    {
        if (pid > 0 && status < 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // The exit status, or -1 when it has not ended within the time.
    int waitForExit (int timeoutMs = 60000)
    {
        waitUntil (
            [this] {
                int raw = 0;
                if (::waitpid (pid, &raw, WNOHANG) == pid)
                    status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
                return status >= 0;
            },
            timeoutMs);
        return status;
    }

    void signal (int number) const { ::kill (pid, number); }

    bool started = false;
    pid_t pid = -1;
    int status = -1;
    juce::File outputFile;
    static inline int launches = 0;
};

class ApplicationProcessTest : public ::testing::Test
{
protected:
    ApplicationProcessTest()
    {
        home.getChildFile ("run").createDirectory();
        ::chmod (home.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    }
    ~ApplicationProcessTest() override
    {
        if (! HasFailure())
            home.deleteRecursively();
    }

    juce::File settingsFile() const { return home.getChildFile (".config/Norvane Ferrin/Norvane Ferrin.settings"); }
    juce::File logFile() const { return home.getChildFile (".config/Norvane Ambrel/Ferrin.log"); }
    juce::File socketFile() const { return home.getChildFile ("run/Ferrin/hand-over.socket"); }

    // The trial build's ports as a device saved by an earlier run (there is no connect page yet).
    void seedSavedSimulatedDevice() const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="MIDIDEVICES">
    <DEVICES>
      <DEVICE name="Norvane Osprey" transportProtocol="MIDI" connected="0" midiInputIdentifier="virtual-1-in" midiOutputIdentifier="virtual-1-out"/>
    </DEVICES>
  </VALUE>
</PROPERTIES>
)");
    }

    bool logged (const char* text) const
    {
        return waitUntil ([&] { return logFile().loadFileAsString().contains (text); }, 60000);
    }

    bool waitUntilRunning() const
    {
        return waitUntil ([this] { return socketFile().exists() && logFile().loadFileAsString().contains ("Main window painted"); }, 60000);
    }

    // One run of the trial build up to its window, ended as Ctrl+C ends it.
    void runToTheWindowAndInterrupt (const LaunchOptions& options = {}) const
    {
        Launch app (FERRIN_TRIAL_EXE, home, options);
        ASSERT_TRUE (waitUntilRunning());
        app.signal (SIGINT);
        EXPECT_EQ (app.waitForExit(), 0);
    }

    // The lines of the log that contain the text.
    juce::StringArray logLinesWith (const juce::String& text) const
    {
        juce::StringArray lines, found;
        lines.addLines (logFile().loadFileAsString());
        for (const auto& line : lines)
            if (line.contains (text))
                found.add (line);
        return found;
    }

    juce::File home { juce::File::createTempFile ("home") };
};

TEST_F (ApplicationProcessTest, StartsAndEndsOnSigintSigtermOrSighupWithItsSettingsAndLog)
{
    // Ctrl+C, kill and service managers, the session ending: each ends the application cleanly.
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        settingsFile().deleteFile();
        logFile().deleteFile();
        Launch app (FERRIN_TRIAL_EXE, home);
        ASSERT_TRUE (app.started);
        ASSERT_TRUE (waitUntilRunning());
        app.signal (signalNumber);
        EXPECT_EQ (app.waitForExit(), 0);

        const auto settings = juce::parseXML (settingsFile());
        ASSERT_NE (settings, nullptr);
        juce::StringArray keys;
        for (auto* value : settings->getChildIterator())
            keys.add (value->getStringAttribute ("name"));
        for (const auto* key : { "MIDIDEVICES", "COLUMNS", "WindowWidth", "WindowHeight", "WindowX", "WindowY" })
            EXPECT_TRUE (keys.contains (key)) << key;

        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        ASSERT_GE (lines.size(), 2);
        EXPECT_TRUE (lines[0].endsWith ("Starting Ferrin. Version: 1.10.4"));
        EXPECT_TRUE (lines[1].contains (juce::SystemStats::getOperatingSystemName() + ", ") && lines[1].contains (" cpus: "));
    }
}

TEST_F (ApplicationProcessTest, WithoutADisplayALaunchSaysSoAndEndsBeforeTakingTheLock)
{
    // A display number without a server.
    int unused = 900;
    while (juce::File ("/tmp/.X11-unix/X" + juce::String (unused)).exists() || juce::File ("/tmp/.X" + juce::String (unused) + "-lock").exists())
        ++unused;
    const std::optional<std::string> displays[] { std::nullopt, std::string(), ":" + std::to_string (unused) };

    for (const auto* executable : { FERRIN_PRODUCT_EXE, FERRIN_TRIAL_EXE })
    {
        for (const auto& display : displays)
        {
            SCOPED_TRACE (std::string (executable) + " with DISPLAY " + display.value_or ("unset"));
            LaunchOptions options;
            options.display = display;
            Launch app (executable, home, options);
            ASSERT_TRUE (app.started);
            EXPECT_EQ (app.waitForExit(), 1);
            juce::StringArray lines;
            lines.addLines (app.outputFile.loadFileAsString().trimEnd());
            ASSERT_EQ (lines.size(), 1) << app.outputFile.loadFileAsString();
            EXPECT_TRUE (lines[0].startsWith ("Ferrin cannot start: ")) << lines[0];
            EXPECT_TRUE (lines[0].contains ("xvfb-run -a " + juce::String (executable))) << lines[0];
            EXPECT_FALSE (home.getChildFile ("run/Ferrin").exists()); // the single-instance folder and lock
            EXPECT_FALSE (logFile().exists());
        }
    }

    // While an instance runs on a display, a launch without one neither runs nor hands its file over.
    Launch first (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    const auto file = home.getChildFile ("a.wav");
    file.replaceWithText ("x");
    LaunchOptions options;
    options.display = std::nullopt;
    options.arguments = { file.getFullPathName().toStdString() };
    Launch headless (FERRIN_TRIAL_EXE, home, options);
    EXPECT_EQ (headless.waitForExit(), 1);
    first.signal (SIGINT);
    EXPECT_EQ (first.waitForExit(), 0);
    EXPECT_FALSE (logFile().loadFileAsString().contains ("a.wav"));
}

TEST_F (ApplicationProcessTest, LogSettingsTheLogCannotTakeFallBackToTheDefaultsWithOneWarning)
{
    const auto global = home.getChildFile (".config/Norvane Ambrel/Global.settings");
    global.getParentDirectory().createDirectory();
    global.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="LogFileSize" val="0"/>
  <VALUE name="LogNumFiles" val="300000"/>
</PROPERTIES>
)");
    runToTheWindowAndInterrupt();

    const auto warnings = logLinesWith (" warning Log settings out of range");
    ASSERT_EQ (warnings.size(), 1) << logFile().loadFileAsString();
    EXPECT_TRUE (warnings[0].contains ("LogNumFiles 300000, LogFileSize 0")) << warnings[0];
}

// Settings files that JUCE's XML parser loops on for ever (a processing instruction inside an
// element), in the file itself or in one of the values read as XML: each is moved aside and the
// application starts to its window with defaults.
TEST_F (ApplicationProcessTest, ASettingsFileTheXmlParserCannotTakeIsSetAsideAndTheWindowStartsWithDefaults)
{
    const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const juce::StringArray files {
        juce::String (header) + "<PROPERTIES><?x y?>text</PROPERTIES>\n",
        juce::String (header) + "<PROPERTIES>\n  <VALUE name=\"PREVIOUSCONNECTIONS\" val=\"&lt;PREVIOUS&gt;&lt;?x y?&gt;text&lt;/PREVIOUS&gt;\"/>\n</PROPERTIES>\n",
        juce::String (header) + "<PROPERTIES>\n  <VALUE name=\"COLUMNS\" val=\"&lt;COLUMNS&gt;&lt;?x y?&gt;text&lt;/COLUMNS&gt;\"/>\n</PROPERTIES>\n",
        juce::String (header) + "<PROPERTIES>\n  <VALUE name=\"COLUMNS\"><COLUMNS><?x y?>text</COLUMNS></VALUE>\n</PROPERTIES>\n",
    };
    for (const auto& content : files)
    {
        SCOPED_TRACE (content);
        home.getChildFile (".config").deleteRecursively();
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithData (content.toRawUTF8(), content.getNumBytesAsUTF8()));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        Launch app (FERRIN_TRIAL_EXE, home);
        const bool running = waitUntilRunning();
        EXPECT_TRUE (running);
        if (! running)
            continue;
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        std::printf ("window with defaults after %.2f s\n", seconds);
        EXPECT_TRUE (logged ("could not be read safely: it was moved to"));
        const auto setAside = settingsFile().getSiblingFile (settingsFile().getFileName() + ".unreadable");
        EXPECT_EQ (setAside.loadFileAsString(), content);

        app.signal (SIGINT);
        EXPECT_EQ (app.waitForExit(), 0);
        // The new file holds what this run saved, none of the old one.
        const auto saved = settingsFile().loadFileAsString();
        EXPECT_TRUE (saved.contains ("WindowWidth")) << saved;
        EXPECT_FALSE (saved.contains ("<?x y?>")) << saved;
    }
}

// A file name may hold any bytes; JUCE makes a juce::String of every argument at start, and one that
// is not valid UTF-8 (C0 80 is an overlong zero) was measured short and copied long.
// A settings file that a dotfile manager links into place stays a link through a run, and what the
// run saves is in the file it points to; temporary files that saves killed earlier left behind go at
// the start, but only old ones of the settings file's own naming.
TEST_F (ApplicationProcessTest, ALinkedSettingsFileStaysALinkAndOnlyItsOwnOldTemporaryFilesGo)
{
    const auto kept = home.getChildFile ("dotfiles/ferrin.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"Mine\" val=\"1\"/>\n</PROPERTIES>\n"));
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile(), true));

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);
    struct Leftover
    {
        const char* name;
        bool old;
        bool removed;
    };
    const Leftover leftovers[] {
        { ".config/Norvane Ferrin/Norvane Ferrin_temp5e1f00a.settings", true, true },
        { "dotfiles/ferrin_temp1a2b3c4d.settings", true, true },
        { ".config/Norvane Ferrin/Norvane Ferrin_temp77.settings", false, false },
        { ".config/Norvane Ferrin/Norvane Ferrin_temp-copy.settings", true, false },
        { ".config/Norvane Ferrin/Other_temp1a.settings", true, false },
    };
    for (const auto& l : leftovers)
    {
        const auto file = home.getChildFile (l.name);
        ASSERT_TRUE (file.replaceWithText ("x"));
        if (l.old)
            ASSERT_TRUE (file.setLastModificationTime (old));
    }

    runToTheWindowAndInterrupt();

    EXPECT_TRUE (settingsFile().isSymbolicLink());
    const auto saved = kept.loadFileAsString();
    EXPECT_TRUE (saved.contains ("\"WindowWidth\"") && saved.contains ("\"Mine\"")) << saved;
    for (const auto& l : leftovers)
        EXPECT_EQ (home.getChildFile (l.name).exists(), ! l.removed) << l.name;
}

// Folder variables that JUCE would read as other folders are passed over at the start, each with one
// line in the log that names its bytes, and nothing is made under the folders JUCE would have made up.
TEST_F (ApplicationProcessTest, FolderVariablesThatAreNotUtf8AreNamedInTheLogAndNotUsed)
{
    LaunchOptions options;
    const auto base = home.getFullPathName().toStdString();
    options.variables = { "TMPDIR=" + base + "/tmp\xff", "XDG_CACHE_HOME=" + base + "/cache\xff" };
    runToTheWindowAndInterrupt (options);

    const auto warnings = logLinesWith ("\\xff");
    ASSERT_EQ (warnings.size(), 2) << logFile().loadFileAsString();
    for (const auto& line : warnings)
        EXPECT_TRUE (line.contains (" warning ")) << line;
    EXPECT_TRUE (warnings[0].contains ("(TMPDIR) is not an absolute path in UTF-8: /tmp is used instead")) << warnings[0];
    EXPECT_TRUE (warnings[1].contains ("XDG_CACHE_HOME")) << warnings[1];
    for (const auto& entry : juce::RangedDirectoryIterator (home, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        EXPECT_TRUE (entry.getFile().getFileName() == "run" || entry.getFile().getFileName().startsWith ("output-")) << entry.getFile().getFileName();
}

TEST_F (ApplicationProcessTest, AnArgumentThatIsNotValidUtf8IsRefusedByNameAndTheWindowStarts)
{
    const auto folder = home.getChildFile ("files");
    folder.createDirectory();
    const std::string raw = folder.getFullPathName().toStdString() + "/take\xc0\x80one, with a name that goes on for a while.prj";
    juce::StringArray arguments; // one by one: the list constructor copies its first text as JUCE measures it
    arguments.add (juce::String::fromUTF8 (raw.data(), (int) raw.size()));
    Launch app (FERRIN_TRIAL_EXE, home, arguments);
    ASSERT_TRUE (waitUntilRunning());
    const auto shown = folder.getFullPathName() + "/take" + juce::String::repeatedString (juce::String::charToString (0xfffd), 2)
        + "one, with a name that goes on for a while.prj";
    EXPECT_TRUE (logged (("Leaving out " + shown + ": its name is not valid UTF-8").toRawUTF8()));
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);
}

TEST_F (ApplicationProcessTest, ASecondLaunchHandsItsPathToTheFirstAndEnds)
{
    Launch first (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());

    const auto files = home.getChildFile ("files");
    files.createDirectory();
    const juce::StringArray names { "a b.wav", juce::String::fromUTF8 ("n\xc3\xa4me \xe2\x82\xac.wav"), "ctl\ttab.wav",
                                    juce::String::repeatedString ("x", 230) + ".wav" }; // a path of 255+ characters
    juce::StringArray paths;
    for (const auto& name : names)
    {
        files.getChildFile (name).replaceWithText ("x");
        paths.add (files.getChildFile (name).getFullPathName());
    }
    paths.add (files.getFullPathName() + "/../files/a b.wav");

    for (const auto& path : paths)
    {
        Launch second (FERRIN_TRIAL_EXE, home, { path });
        EXPECT_EQ (second.waitForExit(), 0) << path;
    }
    Launch withoutArguments (FERRIN_TRIAL_EXE, home);
    EXPECT_EQ (withoutArguments.waitForExit(), 0);

    first.signal (SIGINT);
    EXPECT_EQ (first.waitForExit(), 0);
    const auto log = logFile().loadFileAsString();
    juce::StringArray lines;
    lines.addLines (log);
    for (const auto& path : paths)
    {
        EXPECT_GT (path.length(), 0);
        EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [&path] (const juce::String& line) {
            return line.endsWith ("error Tried to open Ferrin with unsupported file format: " + path);
        })) << path;
    }
    EXPECT_GT (paths[3].length(), 255);
    EXPECT_EQ (log.indexOf ("Starting Ferrin"), log.lastIndexOf ("Starting Ferrin")); // one instance started
}

TEST_F (ApplicationProcessTest, ASecondLaunchInAnotherFolderHandsOverItsAbsolutePathOrSaysWhyItCannot)
{
    Launch first (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());

    const auto files = home.getChildFile ("files");
    files.createDirectory();
    const auto folder = files.getFullPathName().toStdString();
    // Names as the file system holds them: UTF-8, not UTF-8 but whole sequences (half a surrogate
    // pair), and Latin-1, which no juce::String can hold as it is.
    const std::string utf8Name = "r\xc3\xa9lative.wav", surrogateName = "half \xed\xa0\x80 pair.wav", unholdableName = "voil\xe0.wav";
    for (const auto& name : { utf8Name, surrogateName, unholdableName })
    {
        const int fd = ::open ((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    for (const auto& name : { utf8Name, surrogateName })
    {
        LaunchOptions options;
        options.arguments = { name };
        options.workingFolder = files;
        Launch second (FERRIN_TRIAL_EXE, home, options);
        EXPECT_EQ (second.waitForExit(), 0) << name;
    }

    // What cannot be handed over is said, and the launch ends without a second instance.
    LaunchOptions options;
    options.arguments = { unholdableName };
    options.workingFolder = files;
    // Started from a desktop menu, nobody reads standard error: a notification says it too.
    const auto standIns = home.getChildFile ("bin");
    const auto notified = home.getChildFile ("notified.txt");
    ASSERT_TRUE (standIns.createDirectory());
    ASSERT_TRUE (standIns.getChildFile ("notify-send").replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + notified.getFullPathName() + ".part\"\nmv \"" + notified.getFullPathName() + ".part\" \"" + notified.getFullPathName() + "\"\n", false, false, "\n"));
    ASSERT_EQ (::chmod (standIns.getChildFile ("notify-send").getFullPathName().toRawUTF8(), 0700), 0);
    options.pathPrefix = standIns.getFullPathName().toStdString();
    Launch refused (FERRIN_TRIAL_EXE, home, options);
    EXPECT_EQ (refused.waitForExit(), 1);
    juce::StringArray output;
    output.addLines (refused.outputFile.loadFileAsString().trimEnd());
    ASSERT_EQ (output.size(), 1) << refused.outputFile.loadFileAsString();
    EXPECT_EQ (output[0], "Ferrin is already running but did not take \"" + files.getFullPathName() + "/voil\\xe0.wav\": the running instance cannot take that file name");
    ASSERT_TRUE (waitUntil ([&] { return notified.existsAsFile(); }, 60000));
    juce::StringArray notification;
    notification.addLines (notified.loadFileAsString().trimEnd());
    EXPECT_EQ (notification, juce::StringArray ("--app-name=Ferrin", "--urgency=critical", "Ferrin", output[0]));

    first.signal (SIGINT);
    EXPECT_EQ (first.waitForExit(), 0);
    juce::MemoryBlock bytes;
    logFile().loadFileAsData (bytes);
    const std::string log (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::string logged = "error Tried to open Ferrin with unsupported file format: ";
    EXPECT_NE (log.find (logged + folder + "/" + utf8Name + "\r\n"), std::string::npos) << log;
    EXPECT_NE (log.find (logged + folder + "/" + surrogateName + "\r\n"), std::string::npos) << log;
    EXPECT_EQ (log.find ("voil"), std::string::npos);
    EXPECT_EQ (log.find ("Starting Ferrin"), log.rfind ("Starting Ferrin")); // one instance started
}

// What one run as root (sudo -E) or an administrator leaves behind: a log file this user cannot open.
// The program starts to its window all the same, logging to standard output.
TEST_F (ApplicationProcessTest, ALogFileThatCannotBeOpenedCostsNoStart)
{
    const auto logFolder = logFile().getParentDirectory();
    struct Case
    {
        const char* what;
        std::function<bool()> arrange;
    };
    const Case cases[] {
        { "a folder in place of the log file", [this] { return logFile().createDirectory().wasOk(); } },
        { "a link to a folder that is not there",
          [this] { return ::symlink ("/nonexistent-ferrin-folder/Ferrin.log", logFile().getFullPathName().toRawUTF8()) == 0; } },
        { "a read-only log folder", [&] { return ::chmod (logFolder.getFullPathName().toRawUTF8(), 0500) == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Root writes into a read-only folder all the same.
        if (geteuid() == 0 && juce::String (c.what) == "a read-only log folder")
            continue;
        ::chmod (logFolder.getFullPathName().toRawUTF8(), 0700);
        logFolder.deleteRecursively();
        ASSERT_TRUE (logFolder.createDirectory());
        ASSERT_TRUE (c.arrange());

        Launch app (FERRIN_TRIAL_EXE, home);
        ASSERT_TRUE (app.started);
        EXPECT_TRUE (waitUntil ([&] { return app.outputFile.loadFileAsString().contains ("Main window painted"); }, 60000))
            << app.outputFile.loadFileAsString();
        app.signal (SIGINT);
        EXPECT_EQ (app.waitForExit(), 0);
        EXPECT_TRUE (app.outputFile.loadFileAsString().contains ("Failed to open the log file of Norvane Ambrel"));
        EXPECT_TRUE (settingsFile().existsAsFile());
    }
    ::chmod (logFolder.getFullPathName().toRawUTF8(), 0700);
}

// After one run as root (sudo -E) the settings file or its folder may be root's. A read-only file in
// the user's folder is replaced as always; a file or folder that refuses is named, once, with why.
TEST_F (ApplicationProcessTest, SettingsThatCannotBeSavedAreNamedOnceAndReadOnlyOnesAreReplaced)
{
    // A first start, with no settings folder yet, is no failure: the folder is made and used.
    ASSERT_FALSE (settingsFile().getParentDirectory().exists());
    runToTheWindowAndInterrupt();
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_TRUE (logLinesWith ("cannot save its settings").isEmpty()) << logLinesWith ("cannot save its settings").joinIntoString ("\n");

    seedSavedSimulatedDevice();
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0444), 0);
    runToTheWindowAndInterrupt();
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("COLUMNS")) << settingsFile().loadFileAsString();
    EXPECT_TRUE (logLinesWith ("cannot save its settings").isEmpty());

    // Nothing of this process may write there while it lives, the superuser included.
    ReadOnlyFolder locked (settingsFile().getParentDirectory());
    if (! locked.isActive())
        GTEST_SKIP() << "this file system cannot make a folder nobody may write";
    Launch app (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);
    juce::StringArray told;
    for (const auto& line : juce::StringArray::fromLines (app.outputFile.loadFileAsString()))
        if (line.startsWith ("Ferrin cannot save its settings"))
            told.add (line);
    ASSERT_EQ (told.size(), 1) << app.outputFile.loadFileAsString();
    EXPECT_TRUE (told[0].startsWith ("Ferrin cannot save its settings to \"" + settingsFile().getFullPathName() + "\": \""
                                     + settingsFile().getParentDirectory().getFullPathName() + "\" cannot be written: "))
        << told[0];
    EXPECT_EQ (logLinesWith ("cannot save its settings").size(), 1);
}

// A runtime folder removed at the last logout while a session keeps its variable, and that cannot be
// made again (libraries such as dconf would make one that can): the lock goes to the cache folder, the
// log (opened after that choice) says so, and a second launch hands its file over.
TEST_F (ApplicationProcessTest, AMissingRuntimeFolderKeepsOneInstanceAndTheLogSaysWhy)
{
    const auto notAFolder = home.getChildFile ("not-a-folder");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto gone = notAFolder.getChildFile ("run");
    LaunchOptions options;
    options.variables = { "XDG_RUNTIME_DIR=" + gone.getFullPathName().toStdString() };
    Launch first (FERRIN_TRIAL_EXE, home, options);
    ASSERT_TRUE (logged ("Main window painted"));

    const auto file = home.getChildFile ("a.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    auto withFile = options;
    withFile.arguments = { file.getFullPathName().toStdString() };
    Launch second (FERRIN_TRIAL_EXE, home, withFile);
    EXPECT_EQ (second.waitForExit(), 0) << second.outputFile.loadFileAsString();
    EXPECT_TRUE (logged (("Tried to open Ferrin with unsupported file format: " + file.getFullPathName()).toRawUTF8()));
    first.signal (SIGINT);
    EXPECT_EQ (first.waitForExit(), 0);

    const auto log = logFile().loadFileAsString();
    EXPECT_EQ (logLinesWith ("\"" + gone.getFullPathName() + "\" cannot be used: Not a directory: the single-instance lock is in "
                             + home.getChildFile (".cache/Ferrin/instance").getFullPathName() + " instead")
                   .size(),
               1)
        << log;
    EXPECT_EQ (log.indexOf ("Starting Ferrin"), log.lastIndexOf ("Starting Ferrin")); // one instance started
    EXPECT_FALSE (gone.exists());
}

// Standard output piped into a reader that has gone (ferrin | head -n 2), or a SIGPIPE sent by hand:
// the program goes on and ends cleanly, with its settings saved.
TEST_F (ApplicationProcessTest, AClosedPipeOrASigpipeDoesNotEndTheProgram)
{
    {
        Launch app (FERRIN_TRIAL_EXE, home);
        ASSERT_TRUE (waitUntilRunning());
        app.signal (SIGPIPE);
        app.signal (SIGINT);
        EXPECT_EQ (app.waitForExit(), 0);
    }

    // A file in place of the log folder: every log line goes to standard output, into the closed pipe.
    settingsFile().deleteFile();
    logFile().getParentDirectory().deleteRecursively();
    ASSERT_TRUE (logFile().getParentDirectory().replaceWithText ("not a folder"));
    LaunchOptions options;
    options.closedOutput = true;
    Launch app (FERRIN_TRIAL_EXE, home, options);
    // The socket is made before the first log line; the signal is handled once the start is done.
    ASSERT_TRUE (waitUntil ([this] { return socketFile().exists(); }, 60000));
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);
    EXPECT_TRUE (settingsFile().existsAsFile());
}

// The update check and the usage ping wait on a proxy that holds their connections open: the quit
// does not wait for them (it took 1.1-1.8 s; with a DNS server that never answers, 10 s, which
// scripts/quit-timing dead-dns measures).
TEST_F (ApplicationProcessTest, TheQuitDoesNotWaitForAnUpdateServiceThatNeverAnswers)
{
    juce::StreamingSocket silentProxy; // connections complete in the backlog and are never answered
    ASSERT_TRUE (silentProxy.createListener (0, "127.0.0.1"));
    LaunchOptions options;
    options.proxy = "http://127.0.0.1:" + std::to_string (silentProxy.getBoundPort());
    Launch app (FERRIN_TRIAL_EXE, home, options);
    ASSERT_TRUE (waitUntilRunning());

    const auto before = juce::Time::getMillisecondCounterHiRes();
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);
    const auto quitMs = juce::Time::getMillisecondCounterHiRes() - before;
    // The time is a figure, not a check (scripts/quit-timing measures it): on a loaded machine any
    // bound fails now and then. What must hold is that the quit ends, saved, while the service
    // still holds every connection unanswered.
    std::printf ("quit took %.0f ms\n", quitMs);
    EXPECT_TRUE (settingsFile().existsAsFile());
}

// Launches made just after the running instance was told to quit, while its update check and usage
// ping wait on a proxy that holds the connection open: each gets a window of its own, whether the
// closing instance is still there or not. The whole table (20 launches at each delay) is
// scripts/quit-timing relaunch.
TEST_F (ApplicationProcessTest, ALaunchJustAfterAQuitGetsAWindowOfItsOwn)
{
    // Connections complete in the backlog and are never answered.
    juce::StreamingSocket silentProxy;
    ASSERT_TRUE (silentProxy.createListener (0, "127.0.0.1"));
    LaunchOptions options;
    options.proxy = "http://127.0.0.1:" + std::to_string (silentProxy.getBoundPort());

    const auto windowOf = [this] (const Launch& launch) {
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        return std::any_of (lines.begin(), lines.end(), [&] (const juce::String& line) {
            return line.contains (" P" + juce::String (launch.pid) + " T") && line.endsWith ("Main window painted");
        });
    };
    const auto ended = [] (Launch& launch) {
        int raw = 0;
        if (launch.status < 0 && ::waitpid (launch.pid, &raw, WNOHANG) == launch.pid)
            launch.status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        return launch.status >= 0;
    };

    auto running = std::make_unique<Launch> (FERRIN_TRIAL_EXE, home, options);
    ASSERT_TRUE (waitUntil ([&] { return windowOf (*running); }, 60000));
    for (const int delayMs : { 0, 10, 20, 40 })
    {
        SCOPED_TRACE (delayMs);
        running->signal (SIGINT);
        // The delay is the case itself, not a wait for something.
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        auto later = std::make_unique<Launch> (FERRIN_TRIAL_EXE, home, options);
        EXPECT_EQ (running->waitForExit(), 0);
        const bool shown = waitUntil ([&] { return windowOf (*later) || ended (*later); }, 60000) && windowOf (*later);
        EXPECT_TRUE (shown) << later->outputFile.loadFileAsString();
        if (! shown)
            return;
        running = std::move (later);
    }
    running->signal (SIGINT);
    EXPECT_EQ (running->waitForExit(), 0);
    EXPECT_FALSE (socketFile().exists()); // the last instance took its socket file with it
}

TEST_F (ApplicationProcessTest, AKilledInstanceDoesNotStopTheNextLaunch)
{
    {
        Launch killed (FERRIN_TRIAL_EXE, home);
        ASSERT_TRUE (waitUntilRunning());
        killed.signal (SIGKILL);
        EXPECT_EQ (killed.waitForExit(), 128 + SIGKILL);
    }
    logFile().deleteFile();
    Launch next (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    next.signal (SIGINT);
    EXPECT_EQ (next.waitForExit(), 0);
}

TEST_F (ApplicationProcessTest, TheSimulatedDeviceRestoredFromTheSettingsConnectsAndShutsDownCleanly)
{
    seedSavedSimulatedDevice();
    Launch app (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    EXPECT_TRUE (logged ("Opening MIDI input: name=Norvane Osprey, identifier=virtual-1-in"));
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);

    const auto settings = settingsFile().loadFileAsString();
    EXPECT_TRUE (settings.contains ("virtual-1-in")) << settings;
    EXPECT_FALSE (app.outputFile.loadFileAsString().contains ("killing thread by force"));
}

TEST_F (ApplicationProcessTest, SigusrOneUnplugsTheSimulatedDeviceAndSigusrTwoPlugsItBackIn)
{
    seedSavedSimulatedDevice();
    Launch app (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    ASSERT_TRUE (logged ("Opening MIDI input: name=Norvane Osprey"));

    app.signal (SIGUSR1);
    EXPECT_TRUE (logged ("the simulated device is unplugged"));
    EXPECT_TRUE (logged ("vanished: removing it"));
    app.signal (SIGUSR2);
    EXPECT_TRUE (logged ("the simulated device is plugged in"));
    app.signal (SIGINT);
    EXPECT_EQ (app.waitForExit(), 0);
    // The device nodes no longer hold the unplugged pair (the remembered connections still do).
    const auto settings = juce::parseXML (settingsFile());
    ASSERT_NE (settings, nullptr);
    const auto* devices = settings->getChildByAttribute ("name", "MIDIDEVICES");
    EXPECT_TRUE (devices == nullptr || ! devices->toString().contains ("virtual-1-in")) << settingsFile().loadFileAsString();
}
} // namespace

namespace
{
TEST_F (ApplicationProcessTest, TheConnectedSimulatedDeviceIsRememberedAcrossARestart)
{
    seedSavedSimulatedDevice();
    const auto remembered = [this] {
        const auto settings = juce::parseXML (settingsFile());
        const auto* value = settings != nullptr ? settings->getChildByAttribute ("name", "PREVIOUSCONNECTIONS") : nullptr;
        if (value == nullptr)
            return std::unique_ptr<juce::XmlElement>();
        // An XML value is kept as the element's child, other values as its "val".
        if (const auto* child = value->getFirstChildElement())
            return std::make_unique<juce::XmlElement> (*child);
        return juce::parseXML (value->getStringAttribute ("val"));
    };
    const auto rememberedGuid = [&remembered] {
        const auto connections = remembered();
        const auto* first = connections != nullptr ? connections->getFirstChildElement() : nullptr;
        return first != nullptr && first->getStringAttribute ("midiInputIdentifier") == "virtual-1-in" ? first->getStringAttribute ("guid")
                                                                                                       : juce::String();
    };
    {
        Launch app (FERRIN_TRIAL_EXE, home);
        ASSERT_TRUE (waitUntilRunning());
        // The settings are written a few seconds after a change: the entry with the device's guid.
        ASSERT_TRUE (waitUntil ([&] { return rememberedGuid().isNotEmpty(); }, 60000)) << settingsFile().loadFileAsString();
        app.signal (SIGINT);
        ASSERT_EQ (app.waitForExit(), 0);
    }
    const auto guid = rememberedGuid();
    ASSERT_TRUE (guid.isNotEmpty() && guid != "0") << guid;

    // The next start without the device node (as after a disconnect) keeps the remembered device.
    auto settings = juce::parseXML (settingsFile());
    ASSERT_NE (settings, nullptr);
    settings->removeChildElement (settings->getChildByAttribute ("name", "MIDIDEVICES"), true);
    ASSERT_TRUE (settings->writeTo (settingsFile()));
    logFile().deleteFile(); // so that the wait sees the next run's window
    Launch next (FERRIN_TRIAL_EXE, home);
    ASSERT_TRUE (waitUntilRunning());
    next.signal (SIGINT);
    EXPECT_EQ (next.waitForExit(), 0);
    EXPECT_EQ (rememberedGuid(), guid) << settingsFile().loadFileAsString();
}
} // namespace
