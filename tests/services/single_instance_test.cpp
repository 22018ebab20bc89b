#include <functional>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/utf8_text.h"
#include "services/instance_hand_over.h"
#include "services/single_instance.h"
#include "testing/message_pump.h"

using namespace ferrin::testing;

namespace
{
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

// Without XDG_RUNTIME_DIR the folder would sit in the shared temporary folder, where anyone may make
// "ferrin-<uid>" first: then a folder in the user's cache is used, and the guard stays on.
TEST_F (SingleInstanceTest, AFolderSomeoneElsePutInTheTemporaryFolderIsPassedOver)
{
    const auto temporary = folder.getChildFile ("tmp");
    const auto cache = folder.getChildFile ("home/.cache");
    ASSERT_TRUE (temporary.createDirectory());
    const auto shared = temporary.getChildFile ("ferrin-" + juce::String (static_cast<int> (geteuid())));

    EXPECT_EQ (SingleInstance::chooseFolder ("/run/user/1000", temporary, cache), juce::File ("/run/user/1000/Ferrin"));
    EXPECT_EQ (SingleInstance::chooseFolder ("relative", temporary, cache), shared); // not a runtime folder
    // JUCE would read bytes that are not UTF-8 as another folder; UTF-8 is taken as it is.
    EXPECT_EQ (SingleInstance::chooseFolder ("/run/user/caf\xe9", temporary, cache), shared);
    EXPECT_EQ (SingleInstance::chooseFolder ("/run/user/caf\xc3\xa9", temporary, cache).getFullPathName().toStdString(),
               "/run/user/caf\xc3\xa9/Ferrin");
    EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cache), shared);
    juce::String error;
    ASSERT_TRUE (SingleInstance::preparePrivateFolder (shared, error)) << error;
    EXPECT_EQ (SingleInstance::chooseFolder (nullptr, temporary, cache), shared); // this user's own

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
        const auto chosen = SingleInstance::chooseFolder (nullptr, temporary, cache);
        EXPECT_EQ (chosen, cache.getChildFile ("Ferrin/instance"));
        SingleInstance::Claim claim (chosen, std::string_view {}, [] (const juce::String&) {});
        EXPECT_EQ (claim.outcome(), SingleInstance::Claim::Outcome::first) << claim.problem();
        EXPECT_EQ (modeOf (chosen), 0700);
    }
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
