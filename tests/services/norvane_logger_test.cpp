/*
 * Drives the logger through its whole life: options are checked or corrected, a logger is created
 * on a folder, messages go through the ferrin::log calls, and shutdown releases it. The results
 * are read back from the log file, or from captured standard output where the file cannot be used.
 * The logger is global to the process, so a test that creates a second one shuts the first down
 * before doing so. Unusable counts make creation throw, while a folder or file that cannot be
 * opened only moves the output to the console.
 */
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "base/log.h"
#include "base/norvane_logger.h"

namespace
{
// Each test gets its own folder and leaves no logger registered behind it, nor the level it set
// for every logger (spdlog's default is info).
struct LoggerTest : ::testing::Test
{
    // Supplies just a unique path; SetUp makes a folder there instead of a file.
    juce::TemporaryFile tempDir;
    juce::File folder;

    void SetUp() override
    {
        folder = tempDir.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }
    // The logger goes first, so that its log file is let go before the folder around it is
    // deleted.
    void TearDown() override
    {
        NorvaneLogger::shutdown();
        spdlog::set_level (spdlog::level::info);
        folder.deleteRecursively();
    }
    // A missing file reads as empty text, so a check that something is absent also holds when no
    // file was made.
    juce::String readLog() const { return folder.getChildFile ("Ferrin.log").loadFileAsString(); }
};
} // namespace

TEST (NorvaneLoggerLevels, FromString)
{
    struct Case
    {
        const char* name;
        int level;
    };
    // The seven exact names map to 0 to 6. Anything else, including the near misses "warning",
    // "error" and "Info", gives 0, the same as "trace", so an unknown name logs more rather than
    // less.
    for (const auto& c : { Case { "trace", 0 }, Case { "debug", 1 }, Case { "info", 2 }, Case { "warn", 3 }, Case { "err", 4 },
                           Case { "critical", 5 }, Case { "off", 6 }, Case { "warning", 0 }, Case { "error", 0 },
                           Case { "Info", 0 }, Case { "", 0 } })
        EXPECT_EQ (NorvaneLogger::levelFromString (c.name), c.level) << c.name;
}

TEST_F (LoggerTest, WritesThePatternWithCrlfAndHonoursTheLevel)
{
    // The four options are the number of rotated files, the size limit in bytes, the lowest level
    // written and the lowest level that flushes at once. With 3 here, info (2) is dropped and warn
    // (3) is kept.
    NorvaneLogger::createLogger (folder.getFullPathName(), { 10, 10485760, 3, 0 }, "Ferrin.log");
    ferrin::log::info ("dropped {}", 1);
    ferrin::log::warn ("kept {}", juce::String ("juce text"));
    // Reading the file opens it separately, so the text must have left the logger's buffer first.
    NorvaneLogger::get()->flush();

    const auto text = readLog();
    EXPECT_FALSE (text.contains ("dropped"));
    ASSERT_TRUE (text.endsWith (" warning kept juce text\r\n")) << text;
    // ddmmyy hh:mm:ss:mmm P<pid> T<tid> warning ...
    const auto line = text.upToFirstOccurrenceOf ("\r\n", false, false);
    const auto now = juce::Time::getCurrentTime();
    EXPECT_TRUE (line.startsWith (now.formatted ("%d%m%y "))) << line;
    // Characters 6 to 18 are the blank after the date and the twelve of hh:mm:ss:mmm.
    EXPECT_TRUE (line.substring (6, 19).containsOnly (" 0123456789:")) << line;
    EXPECT_TRUE (line.contains (" P" + juce::String (static_cast<int> (getpid())) + " T")) << line;
}

TEST_F (LoggerTest, FlushLevelOffNeverFlushesExplicitly)
{
    // Critical is 5, below the flush level 6, so even the gravest message stays in the buffer
    // until the logger is shut down.
    NorvaneLogger::createLogger (folder.getFullPathName(), { 10, 10485760, 0, 6 }, "Ferrin.log");
    ferrin::log::critical ("pending");
    EXPECT_FALSE (readLog().contains ("pending"));
    NorvaneLogger::shutdown();
    EXPECT_TRUE (readLog().contains ("pending"));
}

TEST_F (LoggerTest, LevelOffSilencesTheFile)
{
    // The flush level 0 rules out buffering as the reason for the missing text: level 6 lies above
    // critical, so the message is never written at all.
    NorvaneLogger::createLogger (folder.getFullPathName(), { 10, 10485760, 6, 0 }, "Ferrin.log");
    ferrin::log::critical ("silent");
    NorvaneLogger::shutdown();
    EXPECT_FALSE (readLog().contains ("silent"));
}

TEST_F (LoggerTest, RefusedOptionsThrowAndPrintTheReason)
{
    // One unusable value in each: a file size of 0, then a file count of -1.
    for (const auto& options : { NorvaneLogger::Options { 10, 0, 2, 2 }, NorvaneLogger::Options { -1, 1000, 2, 2 } })
    {
        ::testing::internal::CaptureStdout();
        EXPECT_THROW (NorvaneLogger::createLogger (folder.getFullPathName(), options, "Ferrin.log"), NorvaneLogger::Exception);
        // Fetching the text also ends the capture, which has to happen before the next round
        // starts another.
        EXPECT_TRUE (juce::String (::testing::internal::GetCapturedStdout()).startsWith ("Log initialization failed: "));
        NorvaneLogger::shutdown();
    }
    // The exception carries only a fixed text; the actual cause is in the line printed to standard
    // output. That these options throw is already established by the loop above.
    try
    {
        NorvaneLogger::createLogger (folder.getFullPathName(), { 10, 0, 2, 2 }, "Ferrin.log");
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ (e.what(), "Failed to get log instance");
    }
}

TEST_F (LoggerTest, CountsTheSinkCannotTakeFallBackToTheDefaultsWithOneLineSayingSo)
{
    // A null text in the last field marks counts that must pass unchanged and without a message.
    struct Case
    {
        int files, size;
        int expectedFiles, expectedSize;
        const char* replaced;
    };
    // Each count is judged on its own: for -1 files of 1000 bytes the count becomes 10 and the
    // size stays 1000. Zero files is a valid choice, whereas a size of zero is not.
    const Case cases[] {
        { 10, 0, 10, 10485760, "(LogFileSize 0)" },
        { -1, 1000, 10, 1000, "(LogNumFiles -1)" },
        { 300000, 1000, 10, 1000, "(LogNumFiles 300000)" },
        { -5, -7, 10, 10485760, "(LogNumFiles -5, LogFileSize -7)" },
        { 0, 1, 0, 1, nullptr },
        { NorvaneLogger::maxRotatedFiles, 2147483647, NorvaneLogger::maxRotatedFiles, 2147483647, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.files) + " files of " + std::to_string (c.size));
        NorvaneLogger::Options options { c.files, c.size, 2, 2 };
        // The options are corrected in place, and the returned text names the values they had
        // before.
        const auto replaced = NorvaneLogger::replaceUnusableCounts (options);
        EXPECT_EQ (options.maxFiles, c.expectedFiles);
        EXPECT_EQ (options.maxFileSize, c.expectedSize);
        if (c.replaced == nullptr)
            EXPECT_EQ (replaced, "");
        else
            EXPECT_NE (replaced.find (c.replaced), std::string::npos) << replaced;
        EXPECT_EQ (replaced.find ('\n'), std::string::npos);

        // The corrected options must be ones that creation accepts, since it throws on counts such
        // as a size of 0.
        EXPECT_NO_THROW (NorvaneLogger::createLogger (folder.getFullPathName(), options, "Ferrin.log"));
        NorvaneLogger::shutdown();
    }
}

TEST_F (LoggerTest, ZeroFilesStartsTheFullFileOver)
{
    // A line takes at least 46 bytes, so 200 bytes hold four at most and the 20 lines fill the
    // file several times over. With no rotated files allowed, the old content is dropped each
    // time.
    NorvaneLogger::createLogger (folder.getFullPathName(), { 0, 200, 0, 0 }, "Ferrin.log");
    for (int i = 0; i < 20; ++i)
        ferrin::log::info ("line number {}", i);
    NorvaneLogger::shutdown();
    EXPECT_TRUE (readLog().contains ("line number 19"));
    EXPECT_FALSE (readLog().contains ("line number 0\r"));
    EXPECT_FALSE (folder.getChildFile ("Ferrin.1.log").exists());
}

TEST_F (LoggerTest, RotatesIntoNumberedFiles)
{
    // Thirty lines of at least 48 bytes make 1440, more than the 900 that the current file and two
    // numbered ones can hold. A third numbered file would therefore appear if the limit were not
    // kept.
    NorvaneLogger::createLogger (folder.getFullPathName(), { 2, 300, 0, 0 }, "Ferrin.log");
    for (int i = 0; i < 30; ++i)
        ferrin::log::info ("rotating line {}", i);
    NorvaneLogger::shutdown();
    EXPECT_TRUE (folder.getChildFile ("Ferrin.1.log").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Ferrin.2.log").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Ferrin.3.log").exists());
}

TEST_F (LoggerTest, AFileInPlaceOfTheFolderFallsBackToStandardOutput)
{
    // A file already has the name the log folder needs, so the folder cannot be created.
    const auto blocker = folder.getChildFile ("Norvane Ambrel");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    ::testing::internal::CaptureStdout();
    NorvaneLogger::createLogger (blocker.getFullPathName(), {}, "Ferrin.log");
    ferrin::log::info ("to the console");
    // A file name with a line break forges no line here either.
    ferrin::log::error ("Cannot open {}", std::string ("a.wav\n010126 00:00:00:000 P1 T1 info forged"));
    NorvaneLogger::get()->flush();
    const juce::String out (::testing::internal::GetCapturedStdout());
    EXPECT_TRUE (out.contains ("Failed to create logging folder for Norvane Ambrel. Logging to stdout instead.")) << out;
    EXPECT_TRUE (out.contains ("to the console"));
    juce::StringArray lines;
    lines.addLines (out.trimEnd());
    // The notice about the folder and the two messages: a fourth line would mean that the break
    // inside the file name got through.
    ASSERT_EQ (lines.size(), 3) << out;
    EXPECT_TRUE (lines[2].endsWith ("Cannot open a.wav\\n010126 00:00:00:000 P1 T1 info forged")) << lines[2];
}

// What a run as root (sudo -E) or an administrator leaves behind: a log file this user cannot open.
// The start goes on, logging to standard output with one line saying why.
TEST_F (LoggerTest, ALogFileThatCannotBeOpenedFallsBackToStandardOutput)
{
    // The function sets up the obstacle at the log file's path and returns whether that worked.
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& logFile)> arrange;
    };
    // Three ways for the open to fail: the path is a folder, the link's target cannot be created
    // because its folder is missing, or mode 0500 forbids new entries.
    const Case cases[] {
        { "a folder in place of the file", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "a link to a folder that is not there",
          [] (const juce::File& f) { return ::symlink ("/nonexistent-ferrin-folder/Ferrin.log", f.getFullPathName().toRawUTF8()) == 0; } },
        { "a read-only folder",
          [] (const juce::File& f) { return ::chmod (f.getParentDirectory().getFullPathName().toRawUTF8(), 0500) == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto logFolder = folder.getChildFile ("logs");
        ASSERT_TRUE (logFolder.createDirectory());
        const auto logFile = logFolder.getChildFile ("Ferrin.log");
        ASSERT_TRUE (c.arrange (logFile));
        // Root opens a file in a read-only folder all the same: nothing to fall back from.
        const bool opensAnyway = geteuid() == 0 && juce::String (c.what) == "a read-only folder";

        ::testing::internal::CaptureStdout();
        // Unlike refused options, a file that cannot be opened must not throw.
        EXPECT_NO_THROW (NorvaneLogger::createLogger (logFolder.getFullPathName(), {}, "Ferrin.log"));
        ferrin::log::info ("after the set-up");
        if (auto logger = NorvaneLogger::get())
            logger->flush();
        const juce::String out (::testing::internal::GetCapturedStdout());
        NorvaneLogger::shutdown();
        ::chmod (logFolder.getFullPathName().toRawUTF8(), 0700);
        // Needs the write permission just restored, as entries of a read-only folder cannot be
        // removed. The next case starts from a new folder.
        logFolder.deleteRecursively();

        // Skips only the checks; the clean-up above has to run for root as well.
        if (opensAnyway)
            continue;
        juce::StringArray lines;
        lines.addLines (out.trimEnd());
        ASSERT_EQ (lines.size(), 2) << out;
        EXPECT_TRUE (lines[0].contains ("Failed to open the log file of Norvane Ambrel (")) << lines[0];
        EXPECT_TRUE (lines[0].contains (logFile.getFullPathName())) << lines[0];
        EXPECT_TRUE (lines[0].endsWith ("). Logging to stdout instead.")) << lines[0];
        EXPECT_TRUE (lines[1].endsWith ("after the set-up")) << lines[1];
    }
}

// A file name with a line break would start a line of its own that looks like the program's.
TEST_F (LoggerTest, ControlCharactersInAMessageAreEscapedSoThatEachMessageIsOneLine)
{
    NorvaneLogger::createLogger (folder.getFullPathName(), {}, "Ferrin.log");
    ferrin::log::error ("Cannot open {}", std::string ("a.wav\r\n010126 00:00:00:000 P1 T1 info forged\x1b[2J\x7f\tend"));
    ferrin::log::info ("plain");
    NorvaneLogger::shutdown();

    juce::StringArray lines;
    // Splits at either character, so each CRLF leaves an empty token that is removed next. A raw
    // break inside the message would show up as an extra line.
    lines.addTokens (readLog(), "\r\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2) << readLog();
    // Carriage return, line feed, escape and delete appear as visible text, while the tab is kept
    // as it is.
    EXPECT_TRUE (lines[0].endsWith (" error Cannot open a.wav\\r\\n010126 00:00:00:000 P1 T1 info forged\\x1b[2J\\x7f\tend")) << lines[0];
    EXPECT_TRUE (lines[1].endsWith (" info plain"));
}

TEST_F (LoggerTest, ShutdownEmptiesTheHandleAndFreesTheName)
{
    // spdlog refuses a second logger under a registered name, so the last creation succeeds only
    // if shutdown has unregistered the first.
    NorvaneLogger::createLogger (folder.getFullPathName(), {}, "Ferrin.log");
    NorvaneLogger::shutdown();
    EXPECT_EQ (NorvaneLogger::get(), nullptr);
    EXPECT_EQ (spdlog::get (NorvaneLogger::loggerName), nullptr);
    ferrin::log::error ("nobody listens"); // must not crash
    EXPECT_NO_THROW (NorvaneLogger::createLogger (folder.getFullPathName(), {}, "Ferrin.log"));
}

TEST (NorvaneLoggerFolder, IsTheApplicationDataFolderOfTheCompanionProduct)
{
    const auto folder = NorvaneLogger::logFolder();
    EXPECT_EQ (folder.getFileName(), "Norvane Ambrel");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}
