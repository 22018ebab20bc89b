// The companion product as a second process (testing/programs/companion_preferences).
#include "testing/companion_process.h"
#include "tests/services/global_preferences_fixture.h"

using ferrin::testing::CompanionProcess;
using ferrin::testing::runCompanion;

TEST_F (GlobalPreferencesTest, ACompanionChangeOfAWatchedValueNotifiesOnceWithinACycle)
{
    GlobalPreferences prefs (options (50));
    CountingListener listener;
    prefs.addListener (&listener);

    ASSERT_EQ (runCompanion (folder, { "set", "TooltipsEnabled", "1" }), 0);
    EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return listener.calls > 0; }));
    EXPECT_TRUE (prefs.getTooltipsEnabled());
    // The next cycles find the same file.
    prefs.reload();
    prefs.reload();
    EXPECT_EQ (listener.calls, 1);
    prefs.removeListener (&listener);
}

TEST_F (GlobalPreferencesTest, ACompanionChangeOfAnUnwatchedValueIsReadWithoutNotice)
{
    GlobalPreferences prefs (options());
    CountingListener listener;
    prefs.addListener (&listener);

    ASSERT_EQ (runCompanion (folder, { "set", "LogLevel", "warn" }), 0);
    prefs.reload();
    EXPECT_EQ (prefs.getLogLevel(), "warn");
    EXPECT_EQ (listener.calls, 0);
    prefs.removeListener (&listener);
}

TEST_F (GlobalPreferencesTest, ACompanionWriteAndAnOwnSetterInTheSameCycleBothSurvive)
{
    GlobalPreferences prefs (options());
    prefs.setAsioBufferSize (64);
    // The companion writes after this process last looked at the file, and before it sets a value.
    ASSERT_EQ (runCompanion (folder, { "set", "AmbrelBufferSize", "512", "LogLevel", "err" }), 0);
    prefs.setDisableOpenGL (true);

    EXPECT_EQ (stored ("AmbrelBufferSize"), "512");
    EXPECT_EQ (stored ("LogLevel"), "err");
    EXPECT_EQ (stored ("DisableOpenGL"), "1");
    EXPECT_EQ (stored ("AsioBufferSize"), "64");
    EXPECT_EQ (prefs.getAmbrelBufferSize(), 512);

    // And the other way round: the companion's read-modify-write keeps this process's value.
    ASSERT_EQ (runCompanion (folder, { "set", "ShowWelcomeScreen", "0" }), 0);
    EXPECT_EQ (stored ("DisableOpenGL"), "1");
}

TEST_F (GlobalPreferencesTest, TwoCompanionWritesWithinOneSecondAreBothSeen)
{
    GlobalPreferences prefs (options());
    const auto written = folder.getChildFile ("first written"), go = folder.getChildFile ("go");
    CompanionProcess companion;
    // Same length, so the file keeps its size.
    ASSERT_TRUE (companion.start (folder, { "write-twice", "LogLevel", "warn", "info", written.getFullPathName(), go.getFullPathName() }));

    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return written.exists(); }));
    prefs.reload();
    EXPECT_EQ (prefs.getLogLevel(), "warn");
    const auto firstTime = settingsFile().getLastModificationTime();
    ASSERT_TRUE (go.create());
    ASSERT_EQ (companion.finish(), 0);
    // The second write shows the first one's file time and size on every machine, however slow.
    ASSERT_EQ (settingsFile().getLastModificationTime(), firstTime);

    prefs.reload();
    EXPECT_EQ (prefs.getLogLevel(), "info");
}

TEST_F (GlobalPreferencesTest, AFileCreatedLaterIsLoadedAtTheNextCycle)
{
    GlobalPreferences prefs (options (50));
    CountingListener listener;
    prefs.addListener (&listener);
    EXPECT_FALSE (settingsFile().exists());

    ASSERT_EQ (runCompanion (folder, { "set", "UiScaleFactor", "125", "LogNumFiles", "4" }), 0);
    EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return listener.calls > 0; }));
    EXPECT_EQ (prefs.getUiScaleFactor(), 125);
    EXPECT_EQ (prefs.getLogNumFiles(), 4);
    EXPECT_EQ (listener.calls, 1);
    prefs.removeListener (&listener);
}

TEST_F (GlobalPreferencesTest, ALockHeldFarLongerThanTheBoundFreezesNothing)
{
    constexpr int boundMs = 300;
    const auto held = folder.getChildFile ("held"), release = folder.getChildFile ("release");
    CompanionProcess companion;
    {
        GlobalPreferences prefs (options (20, boundMs));
        ASSERT_TRUE (companion.start (folder, { "hold", held.getFullPathName(), release.getFullPathName() }));
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return held.exists(); }));

        // The watcher keeps trying for the lock meanwhile; the getters do not wait for it.
        for (int i = 0; i < 20; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            EXPECT_EQ (prefs.getLogLevel(), "debug");
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, boundMs);
        }

        // A setter gives up on the lock after the bound, keeps its value, and the watcher saves it later.
        prefs.setLogLevel ("info");
        EXPECT_EQ (prefs.getLogLevel(), "info");
        EXPECT_FALSE (settingsFile().exists());
        ASSERT_TRUE (release.create());
        ASSERT_EQ (companion.finish(), 0);
        EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return settingsFile().exists(); }));
        EXPECT_EQ (stored ("LogLevel"), "info");

        // Destroyed while the companion holds the lock again: the watcher ends without a kill.
        ASSERT_TRUE (held.deleteFile() && release.deleteFile());
        ASSERT_TRUE (companion.start (folder, { "hold", held.getFullPathName(), release.getFullPathName() }));
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return held.exists(); }));
        prefs.setLogLevel ("warn");
    }
    ASSERT_TRUE (release.create());
    EXPECT_EQ (companion.finish(), 0);
}
