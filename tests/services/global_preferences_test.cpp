/*
 * Drives GlobalPreferences through its getters and setters and compares what the object returns,
 * what the file holds and how often a listener is called. A setter takes effect in memory at once,
 * saves by combining its change with what the file holds at that moment, and notifies when a
 * watched value really changes. reload() stands for one watcher cycle, so the tests need no
 * waiting, except the one on the mirroring Value, which runs the real watcher. Tests that start
 * from a prepared file write it before constructing the object, because construction loads it.
 */
#include "base/limits.h"
#include "testing/log_capture.h"
#include "tests/services/global_preferences_fixture.h"

TEST_F (GlobalPreferencesTest, EveryDefaultWithoutAFile)
{
    {
        // The inner scope destroys the object before the file is looked for, so a save made by the
        // reload or by the destructor would show as well.
        GlobalPreferences prefs (options());
        EXPECT_EQ (prefs.getAmbrelBufferSize(), 128);
        EXPECT_EQ (prefs.getAsioBufferSize(), 128);
        EXPECT_EQ (prefs.getAmbrelBufferSafetyMargin(), 100);
        EXPECT_EQ (prefs.getUiScaleFactor(), 100);
        EXPECT_FALSE (prefs.getTooltipsEnabled());
        EXPECT_FALSE (prefs.getSliderMouseWheel());
        EXPECT_FALSE (prefs.getSliderMouseWheelValue().getValue());
        EXPECT_TRUE (prefs.getShowWelcomeScreen());
        EXPECT_FALSE (prefs.getIsShowingWelcomeScreen());
        EXPECT_FALSE (prefs.getBufferSizeNotificationDismissed());
        EXPECT_FALSE (prefs.getWindowsPowerPlanNotificationDismissed());
        EXPECT_EQ (prefs.getServerIpAddress(), "127.0.0.1");
        // This default depends on the machine and user, so the expected path is asked from JUCE.
        EXPECT_EQ (prefs.getAudioCaptureFolder(), juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName());
        EXPECT_TRUE (prefs.getCheckForUpdates());
        EXPECT_TRUE (prefs.getAutoStartEngine());
        EXPECT_EQ (prefs.getLogLevel(), "debug");
        EXPECT_EQ (prefs.getLogNumFiles(), 10);
        EXPECT_EQ (prefs.getLogFileSize(), 10485760);
        EXPECT_EQ (prefs.getLogFlushLevel(), "debug");
        EXPECT_TRUE (prefs.getOSUpgradeNeedsConfirm());
        EXPECT_FALSE (prefs.getDisableOpenGL());
        prefs.reload();
    }
    // Reading alone never creates the file.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (GlobalPreferencesTest, UiScaleFactorReadsAsTheNearestMultipleOfFiveWithinLimits)
{
    struct Case
    {
        int stored, read;
    };
    // 52 / 5 is 10.4 and rounds to 10, giving 50; 53 / 5 is 10.6 and rounds to 11, giving 55.
    // Results stay within 50 to 150. With the largest int, rounding that added 2 before limiting
    // would overflow.
    for (const auto& c : { Case { 52, 50 }, Case { 53, 55 }, Case { 148, 150 }, Case { 147, 145 }, Case { 0, 50 },
                           Case { 1000, 150 }, Case { -20, 50 }, Case { 2147483647, 150 }, Case { -2147483647, 50 } })
    {
        // Puts the raw number into the file, past the setter that would limit it, so that the
        // getter has to do the work.
        writeSettings ({ { "UiScaleFactor", juce::String (c.stored) } });
        GlobalPreferences prefs (options());
        EXPECT_EQ (prefs.getUiScaleFactor(), c.read) << c.stored;
    }
}

TEST_F (GlobalPreferencesTest, UiScaleFactorIsStoredLimitedAndRounded)
{
    GlobalPreferences prefs (options());
    // 152 falls to the upper limit, 57 is nearest to 55 (57 / 5 = 11.4), and 12 rises to the lower
    // limit.
    for (const auto& [written, kept] : { std::pair { 152, "150" }, std::pair { 57, "55" }, std::pair { 12, "50" } })
    {
        prefs.setUiScaleFactor (written);
        // Read straight after the setter: the file is already written when the setter returns.
        EXPECT_EQ (stored ("UiScaleFactor"), kept) << written;
    }
}

TEST_F (GlobalPreferencesTest, StoredTextsConvertAsAPropertySetDoes)
{
    struct Case
    {
        const char* text;
        bool asBool;
        int asInt;
    };
    // A text counts by its leading integer: -3x gives -3, the space before 7 is skipped, and the
    // word true has no digits and gives 0. A bool is true when that integer is not 0, so the word
    // true reads as false.
    for (const auto& c : { Case { "true", false, 0 }, Case { "2", true, 2 }, Case { "-3x", true, -3 }, Case { "", false, 0 },
                           Case { "1", true, 1 }, Case { " 7", true, 7 } })
    {
        writeSettings ({ { "TooltipsEnabled", c.text }, { "AmbrelBufferSize", c.text } });
        GlobalPreferences prefs (options());
        EXPECT_EQ (prefs.getTooltipsEnabled(), c.asBool) << '"' << c.text << '"';
        // The key is present, so text without digits gives 0 and not the default of 128. The
        // getter applies no lower limit either: -3 comes back as it is.
        EXPECT_EQ (prefs.getAmbrelBufferSize(), c.asInt) << '"' << c.text << '"';
    }
}

TEST_F (GlobalPreferencesTest, SettersStoreTheFrameworksTexts)
{
    GlobalPreferences prefs (options());
    prefs.setTooltipsEnabled (true);
    prefs.setLogFileSize (4096);
    prefs.setLogLevel ("warn");
    // These characters have to be escaped in the XML and must come back unchanged.
    prefs.setAudioCaptureFolder ("/tmp/a <b> & \"c\"");
    EXPECT_EQ (stored ("TooltipsEnabled"), "1");
    EXPECT_EQ (stored ("LogFileSize"), "4096");
    EXPECT_EQ (stored ("LogLevel"), "warn");
    EXPECT_EQ (stored ("AudioCaptureFolder"), "/tmp/a <b> & \"c\"");
    prefs.setTooltipsEnabled (false);
    EXPECT_EQ (stored ("TooltipsEnabled"), "0");

    // A second object learns the values from the file, so this checks the whole way out and back
    // while the first object is still alive.
    GlobalPreferences again (options());
    EXPECT_EQ (again.getLogFileSize(), 4096);
    EXPECT_EQ (again.getAudioCaptureFolder(), "/tmp/a <b> & \"c\"");
}

TEST_F (GlobalPreferencesTest, ASetterWithTheCurrentValueWritesTheFileAndCallsNoListener)
{
    GlobalPreferences prefs (options());
    CountingListener listener;
    prefs.addListener (&listener);

    // Without a file the getters already give these values: nothing changes for a listener.
    prefs.setCheckForUpdates (true);
    prefs.setTooltipsEnabled (false);
    prefs.setIsShowingWelcomeScreen (false);
    prefs.setAudioCaptureFolder (prefs.getAudioCaptureFolder());
    // The keys are now in the file although no listener is called: what counts for a notice is the
    // value a getter returns, not whether the key was stored before.
    EXPECT_EQ (stored ("CheckForUpdates"), "1");
    EXPECT_EQ (stored ("TooltipsEnabled"), "0");
    // The object's own writes must not pass for another program's change in the next cycle.
    prefs.reload();
    EXPECT_EQ (listener.calls, 0);

    prefs.setTooltipsEnabled (true);
    // Checked without waiting, as the listener is called before the setter returns.
    EXPECT_EQ (listener.calls, 1);
    // Unwatched keys never notify.
    prefs.setLogLevel ("info");
    prefs.setOSUpgradeNeedsConfirm (false);
    EXPECT_EQ (listener.calls, 1);

    // The listener is declared after prefs and so is destroyed first. Without the removal, prefs
    // would be left with a dangling pointer.
    prefs.removeListener (&listener);
    prefs.setTooltipsEnabled (false);
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (GlobalPreferencesTest, ResetNotificationsDismissedClearsBoth)
{
    GlobalPreferences prefs (options());
    // Both flags start as true so that each reset is a real change. The listener is added after
    // these two calls, so they do not count.
    prefs.setBufferSizeNotificationDismissed (true);
    prefs.setWindowsPowerPlanNotificationDismissed (true);
    CountingListener listener;
    prefs.addListener (&listener);
    prefs.resetNotificationsDismissed();
    EXPECT_FALSE (prefs.getBufferSizeNotificationDismissed());
    EXPECT_FALSE (prefs.getWindowsPowerPlanNotificationDismissed());
    EXPECT_EQ (stored ("BufferSizeNotificationDismissed"), "0");
    EXPECT_EQ (stored ("WindowsPowerPlanNotificationDismissed"), "0");
    EXPECT_EQ (listener.calls, 2); // one refresh per setter
    prefs.removeListener (&listener);
}

TEST_F (GlobalPreferencesTest, TheMirroringValueFollowsOnTheMessageThread)
{
    // The short period puts the real watcher to work; nothing in this test calls reload().
    GlobalPreferences prefs (options (20));
    auto& value = prefs.getSliderMouseWheelValue();
    prefs.setSliderMouseWheel (true);
    EXPECT_TRUE (value.getValue());

    // A change found by the watcher reaches the Value through the message thread.
    writeSettings ({ { "SliderMouseWheel", "0" } });
    // Runs the message loop while it waits. A plain wait would block the very thread that has to
    // deliver the update.
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return ! static_cast<bool> (value.getValue()); }));
    EXPECT_FALSE (prefs.getSliderMouseWheel());
}

TEST_F (GlobalPreferencesTest, AFileWrittenByAnotherHandIsMergedAndKeysItLacksAreKept)
{
    GlobalPreferences prefs (options());
    prefs.setLogLevel ("info");
    // This replaces the whole file, so LogLevel is no longer in it. The reload lays the file's
    // values over those in memory and drops none.
    writeSettings ({ { "AsioBufferSize", "512" } });
    prefs.reload();
    EXPECT_EQ (prefs.getAsioBufferSize(), 512);
    EXPECT_EQ (prefs.getLogLevel(), "info");

    // A deleted file does not bring back the defaults: the values read last stay in force.
    settingsFile().deleteFile();
    prefs.reload();
    EXPECT_EQ (prefs.getAsioBufferSize(), 512);
}

TEST_F (GlobalPreferencesTest, TheAllUsersFileIsTheFallbackForMissingKeys)
{
    auto o = options();
    writeSettingsTo (o.commonFile, { { "ServerIpAddress", "10.0.0.2" }, { "LogNumFiles", "3" } });
    // LogNumFiles stands in both files and the user's 5 wins over 3, while ServerIpAddress is
    // found in the all-users file alone.
    writeSettings ({ { "LogNumFiles", "5" } });
    GlobalPreferences prefs (o);
    EXPECT_EQ (prefs.getServerIpAddress(), "10.0.0.2");
    EXPECT_EQ (prefs.getLogNumFiles(), 5);
}

TEST_F (GlobalPreferencesTest, AnUnreadableFileGivesTheDefaults)
{
    juce::MemoryOutputStream deep;
    deep << "<PROPERTIES>";
    for (int i = 0; i < 30000; ++i)
        deep << "<a>";
    juce::MemoryOutputStream oversized;
    oversized << "<PROPERTIES><VALUE name=\"LogLevel\" val=\"";
    // The value alone is as long as the cap, so the tags around it push the file over. If it were
    // read, the log level would be a long run of x.
    oversized.writeRepeatedByte ('x', GlobalPreferencesFile::maxFileBytes);
    oversized << "\"/></PROPERTIES>";
    juce::MemoryOutputStream notXml, entities;
    notXml << "not xml at all";
    // The entity refers to itself, so a parser that kept expanding it would never finish.
    entities << "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"&a;\">]>"
             << "<PROPERTIES><VALUE name=\"LogLevel\" val=\"&a;\"/></PROPERTIES>";

    for (const auto* file : { &deep, &oversized, &notXml, &entities })
    {
        ASSERT_TRUE (settingsFile().replaceWithData (file->getData(), file->getDataSize()));
        GlobalPreferences prefs (options());
        EXPECT_EQ (prefs.getLogLevel(), "debug") << juce::String::fromUTF8 (static_cast<const char*> (file->getData()), 40);
    }

    settingsFile().deleteFile();
    // A directory under the file's name can be neither read as settings nor replaced by a save.
    ASSERT_TRUE (settingsFile().createDirectory());
    GlobalPreferences prefs (options());
    prefs.setLogLevel ("info"); // cannot be saved, but is kept in memory
    EXPECT_EQ (prefs.getLogLevel(), "info");
}

TEST_F (GlobalPreferencesTest, AFileThisProgramCannotReadIsNeverOverwrittenAndTheChangesWaitInMemory)
{
    // What the other program may leave: a valid file beyond this program's size cap, nesting beyond
    // its cap, and something that is no properties file at all.
    juce::MemoryOutputStream large;
    large << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    // Each line takes roughly 120 bytes, so 20000 of them come to about 2.4 million, above the
    // 2097152 (2u << 20) asserted below.
    for (int i = 0; i < 20000; ++i)
        large << "  <VALUE name=\"CompanionKey" << i << "\" val=\"" << juce::String::repeatedString ("v", 80) << "\"/>\n";
    large << "</PROPERTIES>\n";
    ASSERT_GT (large.getDataSize(), 2u << 20);
    juce::MemoryOutputStream deep, notXml;
    deep << "<PROPERTIES>";
    for (int i = 0; i < 30000; ++i)
        deep << "<a>";
    notXml << "not xml at all";

    for (const auto* content : { &large, &deep, &notXml })
    {
        SCOPED_TRACE (content->getDataSize());
        ASSERT_TRUE (settingsFile().replaceWithData (content->getData(), content->getDataSize()));
        // Declared before prefs so that a message logged during construction is captured too.
        ferrin::testing::ScopedLogCapture log;
        GlobalPreferences prefs (options());
        prefs.setTooltipsEnabled (true);
        prefs.setLogLevel ("info");
        prefs.reload();

        juce::MemoryBlock now;
        ASSERT_TRUE (settingsFile().loadFileAsData (now));
        // Compared byte for byte, so even a rewrite with equal values would fail.
        EXPECT_TRUE (now.matches (content->getData(), content->getDataSize()));
        EXPECT_TRUE (prefs.getTooltipsEnabled());
        EXPECT_EQ (prefs.getLogLevel(), "info");
        // Construction, two setters and a reload all meet the same unreadable file, yet it is
        // reported once and not at each attempt.
        EXPECT_EQ (log.sink().lines().size(), 1u);
        EXPECT_TRUE (log.sink().anyContaining ("Cannot read " + settingsFile().getFullPathName().toStdString()));

        // Once the other program has written a file this one can read, the kept changes join it.
        writeSettings ({ { "AsioBufferSize", "512" } });
        // One cycle does both steps: it takes in the readable file, then saves the changes that
        // were waiting. Those two keys are written although the new file lacks them, because they
        // had never been saved.
        prefs.reload();
        EXPECT_EQ (stored ("TooltipsEnabled"), "1");
        EXPECT_EQ (stored ("LogLevel"), "info");
        EXPECT_EQ (stored ("AsioBufferSize"), "512");
    }
}

TEST_F (GlobalPreferencesTest, ASaveKeepsWhatAnotherProgramRemovedRemoved)
{
    writeSettings ({ { "AsioBufferSize", "512" }, { "LogLevel", "info" }, { "CompanionOnly", "x" } });
    GlobalPreferences prefs (options());
    prefs.setTooltipsEnabled (true);
    // The save carries over a key from the file that this object was never asked to set.
    EXPECT_EQ (stored ("CompanionOnly"), "x");

    // The other program removes two keys; this one saves a change of its own after that.
    writeSettings ({ { "AsioBufferSize", "512" }, { "TooltipsEnabled", "1" } });
    // There is no reload in between, so the setter itself has to look at the file before saving.
    // LogLevel was loaded at the start, and a save that wrote out everything in memory would bring
    // it back.
    prefs.setDisableOpenGL (true);
    EXPECT_EQ (stored ("LogLevel"), "<absent>");
    EXPECT_EQ (stored ("CompanionOnly"), "<absent>");
    EXPECT_EQ (stored ("AsioBufferSize"), "512");
    EXPECT_EQ (stored ("TooltipsEnabled"), "1");
    EXPECT_EQ (stored ("DisableOpenGL"), "1");

    // An empty file holds nothing that could be lost: it is written.
    ASSERT_TRUE (settingsFile().replaceWithText (""));
    prefs.setCheckForUpdates (false);
    EXPECT_EQ (stored ("CheckForUpdates"), "0");
}

TEST_F (GlobalPreferencesTest, AFileUpToTheCapIsReadAndOneByteMoreIsNot)
{
    // A companion's file with many values of some length, made exactly as long as the cap.
    const auto fileOf = [] (size_t bytes) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"LogLevel\" val=\"warn\"/>\n";
        const std::string end = "</PROPERTIES>\n";
        // Long values fill the size with comparatively few tags, which matters because the amount
        // of markup has a cap of its own.
        for (int i = 0; text.size() + end.size() + 300 < bytes; ++i)
            text += "  <VALUE name=\"RecentProject" + std::to_string (i) + "\" val=\"" + std::string (400, 'p') + "\"/>\n";
        const std::string last = "  <VALUE name=\"Last\" val=\"\"/>\n";
        // The last four characters of the line are cut off, the filler goes inside the quotes, and
        // the four are put back. With bytes 1500 and text at 1200, the filler is 1500 - 1200 - 14
        // - 30 = 256, and 1200 + 26 + 256 + 4 + 14 gives 1500 again.
        text += last.substr (0, last.size() - 4) + std::string (bytes - text.size() - end.size() - last.size(), 'q') + "\"/>\n";
        return text + end;
    };
    for (const auto& [bytes, readable] : { std::pair { ferrin::limits::preferencesFileBytes, true }, { ferrin::limits::preferencesFileBytes + 1, false } })
    {
        const auto text = fileOf (bytes);
        // Checks the builder first: a sample of the wrong length would say nothing about the edge
        // of the cap.
        ASSERT_EQ (text.size(), bytes);
        ASSERT_TRUE (settingsFile().replaceWithData (text.data(), text.size()));
        GlobalPreferences prefs (options());
        // LogLevel stands near the start, so a reader that merely stopped at the cap could still
        // find it. Getting the default shows that the longer file is refused as a whole.
        EXPECT_EQ (prefs.getLogLevel(), readable ? "warn" : "debug") << bytes;
    }
}
