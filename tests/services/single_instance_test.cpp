#include <algorithm>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/utf8_text.h"
#include "services/instance_hand_over.h"
#include "services/single_instance.h"
#include "testing/child_program.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/read_only_folder.h"
#include "testing/scoped_variable.h"

using namespace ferrin::testing;

namespace
{
using ferrin::testing::ScopedVariable;

class SingleInstanceTest : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch;
    juce::File folder { scratch.getFile() };

    ~SingleInstanceTest() override { folder.deleteRecursively(); }

    int modeOf (const juce::File& file) const
    {
        struct stat status
        {};
        ::lstat (file.getFullPathName().toRawUTF8(), &status);
        return static_cast<int> (status.st_mode & 0777);
    }
};

TEST_F (SingleInstanceTest, FirstLaunchListensAndLaterLaunchesHandOverTheirPath)
{
    juce::StringArray received;
    SingleInstance::Claim first (folder, {}, [&] (const juce::String& commandLine) {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        received.add (unquoteCommandLine (commandLine));
    });
    ASSERT_EQ (first.outcome(), SingleInstance::Claim::Outcome::first) << first.problem();
    EXPECT_EQ (modeOf (folder), 0700);

    const juce::StringArray paths { "/tmp/with blanks/a b.oypst", juce::String::fromUTF8 ("/tmp/\xc3\xa4\xe2\x82\xac.mr2prj"),
                                    "/tmp/ctl\x01\ttab\n.wav", "/tmp/x/../y.oypst",
                                    "/tmp/" + juce::String::repeatedString ("long", 80) + ".wav",
                                    *stringHoldingBytes ("/tmp/half a surrogate pair \xed\xa0\x80.wav") };
    for (const auto& path : paths)
    {
        // The hand-over blocks until the instance has the message, so it runs beside the loop.
        std::atomic<int> outcome { -1 };
        std::thread later ([&] {
            SingleInstance::Claim second (folder, commandLineForPath (path.toStdString()), {});
            outcome = static_cast<int> (second.outcome());
        });
        ASSERT_TRUE (pumpUntil ([&] { return outcome.load() >= 0 && received.size() > 0 && received.contains (path); })) << path;
        later.join();
        EXPECT_EQ (outcome.load(), static_cast<int> (SingleInstance::Claim::Outcome::handedOver));
    }
    EXPECT_EQ (received, paths);
    EXPECT_EQ (received.strings.getLast().toStdString(), "/tmp/half a surrogate pair \xed\xa0\x80.wav");

    // A name that cannot be held as text (here Latin-1) is refused at once, and that launch does not run.
    std::atomic<int> outcome { -1 };
    std::thread refused ([&] {
        SingleInstance::Claim second (folder, commandLineForPath ("/tmp/voil\xe0.wav"), {});
        outcome = static_cast<int> (second.outcome());
    });
    ASSERT_TRUE (pumpUntil ([&] { return outcome.load() >= 0; }));
    refused.join();
    EXPECT_EQ (outcome.load(), static_cast<int> (SingleInstance::Claim::Outcome::notTaken));
    EXPECT_EQ (received.size(), paths.size());
}

TEST_F (SingleInstanceTest, ALockAndSocketLeftByAKilledInstanceDoNotStopTheNextLaunch)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // A killed instance leaves its lock file (its lock goes with the process) and its socket file.
    folder.getChildFile ("instance.lock").create();
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = folder.getChildFile ("hand-over.socket").getFullPathName().toStdString();
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }

    juce::String received;
    SingleInstance::Claim next (folder, {}, [&] (const juce::String& c) { received = c; });
    EXPECT_EQ (next.outcome(), SingleInstance::Claim::Outcome::first);

    std::atomic<bool> delivered { false };
    std::thread later ([&] {
        delivered = SingleInstance::sendToRunningInstance (folder.getChildFile ("hand-over.socket"), "\"/tmp/k.wav\"")
            == SingleInstance::HandOverResult::delivered;
    });
    EXPECT_TRUE (pumpUntil ([&] { return received.isNotEmpty(); }));
    later.join();
    EXPECT_TRUE (delivered.load());
}

TEST_F (SingleInstanceTest, ALockHolderThatNeverListensKeepsTheLaunchFromRunning)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    SingleInstance::Lock holder (folder.getChildFile ("instance.lock"));
    ASSERT_TRUE (holder.isHeld());
    // Another holder of the lock that never listens: the launch gives up, and must not run beside it.
    SingleInstance::Claim claim (folder, "\"/tmp/x\"", {}, 300);
    EXPECT_EQ (claim.outcome(), SingleInstance::Claim::Outcome::notTaken);
    EXPECT_TRUE (claim.problem().isNotEmpty());

    // So does a path longer than any hand-over, at once.
    SingleInstance::Claim tooLong (folder, commandLineForPath ("/" + std::string (HandOver::maxTextBytes, 'x')), {}, 300);
    EXPECT_EQ (tooLong.outcome(), SingleInstance::Claim::Outcome::notTaken);
}

TEST_F (SingleInstanceTest, TheFolderIsClosedToOtherUsers)
{
    juce::String error;
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    ASSERT_TRUE (SingleInstance::preparePrivateFolder (folder, error)) << error;
    EXPECT_EQ (modeOf (folder), 0700);

    // A symbolic link (planted by someone else to redirect the socket) is refused.
    const auto link = folder.getSiblingFile (folder.getFileName() + "-link");
    ASSERT_TRUE (folder.createSymbolicLink (link, true));
    EXPECT_FALSE (SingleInstance::preparePrivateFolder (link, error));
    link.deleteFile();

    // So is a file where the folder should be.
    const auto file = folder.getChildFile ("plain");
    file.create();
    EXPECT_FALSE (SingleInstance::preparePrivateFolder (file, error));
}

// An instance that is closing takes no more hand-overs and removes its socket file; a launch that
// meets it takes the lock as soon as it is let go, instead of giving up.
TEST_F (SingleInstanceTest, ALaunchMeetingAClosingInstanceRunsOnceTheLockIsFree)
{
    auto closing = std::make_unique<SingleInstance::Claim> (folder, std::string_view {}, [] (const juce::String&) {});
    ASSERT_EQ (closing->outcome(), SingleInstance::Claim::Outcome::first);
    const auto socketFile = folder.getChildFile ("hand-over.socket");
    ASSERT_TRUE (socketFile.exists());
    closing->stopListening();
    EXPECT_FALSE (socketFile.exists());

    std::atomic<int> outcome { -1 };
    std::unique_ptr<SingleInstance::Claim> later;
    std::thread launch ([&] {
        later = std::make_unique<SingleInstance::Claim> (
            folder, "\"/tmp/a.wav\"", [] (const juce::String&) {}, 20000);
        outcome = static_cast<int> (later->outcome());
    });
    EXPECT_EQ (outcome.load(), -1); // it waits while the closing instance holds the lock
    closing.reset();
    launch.join();
    EXPECT_EQ (outcome.load(), static_cast<int> (SingleInstance::Claim::Outcome::first)) << later->problem();
    EXPECT_TRUE (socketFile.exists());
    later.reset();
    EXPECT_FALSE (socketFile.exists());
}

// The runtime folder first, then the user's cache folder, then the shared temporary folder, where anyone
// may make "ferrin-<uid>" first: a folder put there by someone else is passed over.
TEST_F (SingleInstanceTest, TheFolderIsTheFirstUsableOfRuntimeCacheAndTemporaryFolder)
{
    const auto temporary = folder.getChildFile ("tmp");
    const auto cache = folder.getChildFile ("home/.cache");
    const auto runtime = folder.getChildFile ("run");
    const auto utf8Runtime = folder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9"));
    for (const auto& made : { temporary, runtime, utf8Runtime })
    {
        ASSERT_TRUE (made.createDirectory());
        ::chmod (made.getFullPathName().toRawUTF8(), 0700);
    }
    const auto inCache = cache.getChildFile ("Ferrin/instance");
    const auto shared = temporary.getChildFile ("ferrin-" + juce::String (static_cast<int> (geteuid())));

    EXPECT_EQ (SingleInstance::chooseFolder (runtime.getFullPathName().toRawUTF8(), temporary, cache), runtime.getChildFile ("Ferrin"));
    EXPECT_EQ (SingleInstance::chooseFolder ("relative", temporary, cache), inCache); // not a runtime folder
    // JUCE would read bytes that are not UTF-8 as another folder; UTF-8 is taken as it is.
    EXPECT_EQ (SingleInstance::chooseFolder ((runtime.getFullPathName() + "\xe9").toRawUTF8(), temporary, cache), inCache);
    EXPECT_EQ (SingleInstance::chooseFolder (utf8Runtime.getFullPathName().toRawUTF8(), temporary, cache), utf8Runtime.getChildFile ("Ferrin"));
    EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cache), inCache);
    EXPECT_EQ (modeOf (cache.getChildFile ("Ferrin")), 0700);

    // A cache "folder" that is a file: the temporary folder.
    const auto cacheFile = folder.getChildFile ("cache-file");
    ASSERT_TRUE (cacheFile.create().wasOk());
    EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cacheFile), shared);
    EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cacheFile), shared); // this user's own

    struct Case
    {
        const char* what;
        std::function<bool()> plant;
    };
    const auto elsewhere = folder.getChildFile ("elsewhere");
    const Case cases[] {
        { "a link to a folder of someone else", [&] { return elsewhere.createDirectory().wasOk() && elsewhere.createSymbolicLink (shared, true); } },
        { "a folder open to everyone", [&] { return shared.createDirectory().wasOk() && ::chmod (shared.getFullPathName().toRawUTF8(), 0777) == 0; } },
        { "a file", [&] { return shared.create().wasOk(); } },
        { "a folder of another user", [&] { return geteuid() == 0 && shared.createDirectory().wasOk()
                                                && ::chown (shared.getFullPathName().toRawUTF8(), 65534, 65534) == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ::unlink (shared.getFullPathName().toRawUTF8());
        shared.deleteRecursively();
        if (! c.plant())
            continue; // another user's folder needs root to make
        EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cacheFile), juce::File());
        const auto chosen = SingleInstance::chooseFolder (nullptr, temporary, cache);
        EXPECT_EQ (chosen, inCache);
        SingleInstance::Claim claim (chosen, std::string_view {}, [] (const juce::String&) {});
        EXPECT_EQ (claim.outcome(), SingleInstance::Claim::Outcome::first) << claim.problem();
        EXPECT_EQ (modeOf (chosen), 0700);
    }
}

// A runtime folder removed at the last logout while a session keeps the variable, another user's
// (after su), one open to others, one that cannot be written: the lock goes to the cache folder, a
// warning says why and where, and a second launch still finds the first.
TEST_F (SingleInstanceTest, AnUnusableRuntimeFolderKeepsOneInstance)
{
    const auto temporary = folder.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    std::unique_ptr<ReadOnlyFolder> readOnly;
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
    };
    const Case cases[] {
        { "missing", [] (const juce::File&) { return true; } },
        { "another user's", [] (const juce::File& runtime) {
             return geteuid() == 0 && runtime.createDirectory().wasOk() && ::chmod (runtime.getFullPathName().toRawUTF8(), 0700) == 0
                 && ::chown (runtime.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
         } },
        { "open to other users", [] (const juce::File& runtime) {
             return runtime.createDirectory().wasOk() && ::chmod (runtime.getFullPathName().toRawUTF8(), 0777) == 0;
         } },
        { "not writable", [&readOnly] (const juce::File& runtime) {
             readOnly = std::make_unique<ReadOnlyFolder> (runtime);
             return readOnly->isActive();
         } },
    };
    juce::StringArray skipped;
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto runtime = folder.getChildFile ("run-" + juce::String (++index));
        const auto cache = folder.getChildFile ("cache-" + juce::String (index));
        if (! c.make (runtime))
        {
            skipped.add (c.what);
            continue;
        }
        ScopedLogCapture log;
        const auto runtimePath = runtime.getFullPathName().toStdString();
        const auto chosen = SingleInstance::chooseFolder (runtimePath.c_str(), temporary, cache);
        EXPECT_EQ (chosen, cache.getChildFile ("Ferrin/instance"));
        EXPECT_TRUE (log.sink().anyContaining ("\"" + runtimePath + "\""));
        EXPECT_TRUE (log.sink().anyContaining ("the single-instance lock is in " + chosen.getFullPathName().toStdString() + " instead"));

        juce::StringArray received;
        SingleInstance::Claim first (chosen, {}, [&] (const juce::String& commandLine) { received.add (commandLine); });
        ASSERT_EQ (first.outcome(), SingleInstance::Claim::Outcome::first) << first.problem();
        std::atomic<int> outcome { -1 };
        std::thread later ([&] {
            SingleInstance::Claim second (SingleInstance::chooseFolder (runtimePath.c_str(), temporary, cache), "\"/tmp/x.wav\"", {});
            outcome = static_cast<int> (second.outcome());
        });
        EXPECT_TRUE (pumpUntil ([&] { return outcome.load() >= 0; }));
        later.join();
        EXPECT_EQ (outcome.load(), static_cast<int> (SingleInstance::Claim::Outcome::handedOver));
        EXPECT_EQ (received, juce::StringArray ("\"/tmp/x.wav\""));
        readOnly.reset();
    }
    if (! skipped.isEmpty())
        GTEST_SKIP() << "Cases that need the superuser or an immutable folder were not run: " << skipped.joinIntoString (", ");
}

// No folder at all: no launch can reach another, yet a second launch does not run beside the first.
TEST_F (SingleInstanceTest, WithNoUsableFolderASecondLaunchDoesNotRun)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto runtime = folder.getChildFile ("gone").getFullPathName().toStdString();
    const auto cache = folder.getChildFile ("cache-file");
    const auto temporary = folder.getChildFile ("tmp-file");
    ASSERT_TRUE (cache.create().wasOk() && temporary.create().wasOk());
    juce::String whyNone;
    ScopedLogCapture log;
    ASSERT_EQ (SingleInstance::chooseFolder (runtime.c_str(), temporary, cache, &whyNone), juce::File());
    for (const auto& named : { juce::String (runtime), cache.getFullPathName(), temporary.getFullPathName() })
        EXPECT_TRUE (whyNone.contains ("\"" + named + "\"")) << whyNone;
    EXPECT_TRUE (log.sink().anyContaining ("No folder for the single-instance lock can be used"));

    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory().wasOk());
    auto first = std::make_unique<SingleInstance::Claim> (
        juce::File(), std::string_view {}, [] (const juce::String&) {}, 300, home);
    EXPECT_EQ (first->outcome(), SingleInstance::Claim::Outcome::first);
    EXPECT_TRUE (first->problem().isNotEmpty());

    SingleInstance::Claim second (juce::File(), "\"/tmp/x.wav\"", {}, 300, home);
    EXPECT_EQ (second.outcome(), SingleInstance::Claim::Outcome::notTaken);
    EXPECT_TRUE (second.problem().contains ("cannot be reached")) << second.problem();

    first.reset();
    SingleInstance::Claim afterTheFirst (
        juce::File(), std::string_view {}, [] (const juce::String&) {}, 300, home);
    EXPECT_EQ (afterTheFirst.outcome(), SingleInstance::Claim::Outcome::first);
}

// Whether every thread of the process is stopped (state "T" in /proc).
bool everyThreadStopped (pid_t pid)
{
    const juce::File tasks ("/proc/" + juce::String (static_cast<int> (pid)) + "/task");
    const auto threads = tasks.findChildFiles (juce::File::findDirectories, false);
    return ! threads.isEmpty() && std::all_of (threads.begin(), threads.end(), [] (const juce::File& thread) {
        // The state follows the name, which is in parentheses and may hold spaces.
        return thread.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('T');
    });
}

// The instance of SingleInstanceTest.ALaunchThatGaveUpIsNotOpenedLater, in a process of its own so
// that it can be stopped: it claims $FERRIN_TEST_INSTANCE, writes every command line it takes as a line
// of $FERRIN_TEST_RECEIVED, names its process in $FERRIN_TEST_READY and runs until it is killed.
TEST (SingleInstanceRun, DISABLED_AnInstanceOfItsOwn)
{
    const auto* folder = std::getenv ("FERRIN_TEST_INSTANCE");
    const auto* received = std::getenv ("FERRIN_TEST_RECEIVED");
    const auto* ready = std::getenv ("FERRIN_TEST_READY");
    if (folder == nullptr || received == nullptr || ready == nullptr)
        GTEST_SKIP() << "run by SingleInstanceTest.ALaunchThatGaveUpIsNotOpenedLater";
    SingleInstance::Claim claim (juce::File (folder), {}, [received] (const juce::String& commandLine) {
        juce::File (received).appendText (commandLine + "\n");
    });
    ASSERT_EQ (claim.outcome(), SingleInstance::Claim::Outcome::first) << claim.problem();
    const juce::File said (ready);
    ASSERT_TRUE (said.getSiblingFile ("ready.part").replaceWithText (juce::String (static_cast<int> (::getpid()))));
    ASSERT_TRUE (said.getSiblingFile ("ready.part").moveFileTo (said));
    for (;;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // until the test kills it
}

// An instance stopped past the launch's wait (standing in for a start slower than that): the launch
// says the file was not taken, and the instance, once it goes on, does not open it.
TEST_F (SingleInstanceTest, ALaunchThatGaveUpIsNotOpenedLater)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto instance = folder.getChildFile ("instance");
    const auto received = folder.getChildFile ("received.txt");
    const auto ready = folder.getChildFile ("ready.txt");
    ChildProgram run;
    {
        ScopedVariable a ("FERRIN_TEST_INSTANCE", instance.getFullPathName().toRawUTF8());
        ScopedVariable b ("FERRIN_TEST_RECEIVED", received.getFullPathName().toRawUTF8());
        ScopedVariable c ("FERRIN_TEST_READY", ready.getFullPathName().toRawUTF8());
        // The child runs the one test whatever shard this process is.
        ScopedVariable shards ("GTEST_TOTAL_SHARDS", nullptr), shard ("GTEST_SHARD_INDEX", nullptr);
        ASSERT_TRUE (run.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                  "--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceRun.DISABLED_AnInstanceOfItsOwn" },
                                ChildProgram::Capture::nothing));
    }
    ASSERT_TRUE (waitUntil ([&] { return ready.existsAsFile(); }));
    const auto pid = static_cast<pid_t> (ready.loadFileAsString().getIntValue());
    ASSERT_GT (pid, 0);

    ASSERT_EQ (::kill (pid, SIGSTOP), 0);
    // The signal takes a moment to stop every thread: an instance that answered in that moment
    // would have the launch wait for it, stopped, for good.
    ASSERT_TRUE (waitUntil ([pid] { return everyThreadStopped (pid); }));
    SingleInstance::Claim late (instance, "\"/tmp/late.wav\"", {}, 300);
    EXPECT_EQ (late.outcome(), SingleInstance::Claim::Outcome::notTaken);
    EXPECT_EQ (late.problem(), "the running instance did not answer");
    ASSERT_EQ (::kill (pid, SIGCONT), 0);

    // The instance serves one connection after the other: by the time it has this one, it has dealt
    // with the one that gave up.
    SingleInstance::Claim next (instance, "\"/tmp/next.wav\"", {});
    EXPECT_EQ (next.outcome(), SingleInstance::Claim::Outcome::handedOver) << next.problem();
    EXPECT_EQ (received.loadFileAsString().trimEnd(), "\"/tmp/next.wav\"");
    run.kill();
}

TEST_F (SingleInstanceTest, AnOverlongOrBrokenMessageIsRefusedAndTheServerGoesOn)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto socketFile = folder.getChildFile ("s");
    juce::StringArray received;
    SingleInstance::Server server (socketFile, [&] (const juce::String& c) { received.add (c); });
    ASSERT_TRUE (server.isListening());

    const auto sendRaw = [&] (std::vector<uint8_t> bytes) {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
            ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close (fd);
    };
    sendRaw ({ 0x7f, 0xff, 0xff, 0xff, 'a' }); // declares 2 GB
    sendRaw ({ 0, 0, 0, 2, 0xc0, 0x80 });      // an overlong zero, which no string can hold
    sendRaw ({ 0, 0, 0, 9, 'a' });             // ends early
    EXPECT_TRUE (pumpUntil ([&] { return server.refusedCount() == 3; }));

    std::atomic<bool> delivered { false };
    std::thread later ([&] { delivered = SingleInstance::sendToRunningInstance (socketFile, "\"/tmp/ok.wav\"") == SingleInstance::HandOverResult::delivered; });
    EXPECT_TRUE (pumpUntil ([&] { return received.size() == 1; }));
    later.join();
    EXPECT_TRUE (delivered.load());
    EXPECT_EQ (received[0], "\"/tmp/ok.wav\"");
}
} // namespace
