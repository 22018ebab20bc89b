/*
 * Checks how SysEx files and zip archives are recognised as carrying a device OS image. The tests
 * on files write their input into a temporary folder, pass its full path to the functions under
 * test and compare the verdicts; two of them also look up the lines logged on the way. The
 * captured log gathers lines across the cases of a test, so it has to be emptied before each case
 * whose lines are looked up.
 */
#include "pages/sysex_file_checks.h"
#include "testing/log_capture.h"
#include "tests/pages/syx_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using ferrin::testing::ScopedLogCapture;

// What every read of this process has fetched so far ("rchar" of /proc/self/io), -1 when unknown.
int64_t bytesReadByThisProcess()
{
    // rchar counts the bytes that read calls return, also those served from the page cache, so a
    // needless read shows up even when the disk is never touched.
    const auto io = juce::File ("/proc/self/io").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (io))
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    // A negative result makes the caller's ASSERT_GE fail, instead of letting it compare two
    // unknown values and pass.
    return -1;
}

// TemporaryFile only picks a free name, so SetUp has to make the folder. TearDown deletes
// recursively because a folder that still holds files cannot simply be removed.
class SysexFileChecksTest : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        auto file = folder.getFile().getChildFile (name);
        // create() leaves the content of an existing file alone: without the deletion, a case with
        // no bytes would see what was last written under this name.
        file.deleteFile();
        file.create(); // replaceWithData deletes the file when there are no bytes
        if (! bytes.empty())
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    juce::File zipOf (const juce::String& name, const juce::StringArray& entryNames)
    {
        return ferrin::testing::writeZip (folder.getFile().getChildFile (name), entryNames);
    }

    juce::TemporaryFile folder;
    ScopedLogCapture log;

    void SetUp() override { folder.getFile().createDirectory(); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

// Manufacturer id at 1 to 3, device type 13 (Osprey), OS mark at 6.
const Bytes osprey = ferrin::testing::osImageFor (13);

// The two checks look at different bytes: isOsSyxFile depends on the OS mark at byte 6, while the
// type check is content with the manufacturer id and the type at byte 4. A file can therefore
// match its device and still be no OS image.
TEST_F (SysexFileChecksTest, VerdictsOnShortAndMalformedFiles)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool isOs;
        int expectedType; // for checkSyxFileForDeviceType
        bool matches;
        const char* line;
    };
    // With 4 bytes there is no type byte, and the file matches the expected type -1. Byte 4 counts
    // as signed: 0xff is -1 and so differs from the expected 255, as does 0x7f, which is 127. The
    // case starting with 0x12 shows that byte 0 does not matter, and the one with 0x20 in the
    // manufacturer id is not identified at all.
    const std::vector<Case> cases {
        { "empty", {}, false, 13, false, "Couldn't identify" },
        { "4 bytes, valid id", { 0xf0, 0x00, 0x21, 0x7a }, false, -1, true, "This syx is for Unknown." },
        { "6 bytes, valid id", { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00 }, false, 13, true, "This syx is for Osprey." },
        { "7 bytes, OS image", { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00, 0x7f }, true, 15, false, "This syx is for Osprey, not Pebble:One." },
        { "byte 0 not 0xF0", { 0x12, 0x00, 0x21, 0x7a, 22, 0x00, 0x7f }, true, 22, true, "This syx is for Heron." },
        { "byte 6 not the OS mark", { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00, 0x7e }, false, 13, true, "This syx is for Osprey." },
        { "other manufacturer", { 0xf0, 0x00, 0x20, 0x7a, 13, 0x00, 0x7f }, false, 13, false, "Couldn't identify" },
        { "negative type", { 0xf0, 0x00, 0x21, 0x7a, 0xff, 0x00, 0x7f }, true, 255, false, "This syx is for Unknown, not Unknown." },
        { "type 255 expected of 0x7f", { 0xf0, 0x00, 0x21, 0x7a, 0x7f, 0x00, 0x7f }, true, 255, false, "This syx is for Unknown, not Unknown." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.sink().clear();
        const auto file = write ("x.syx", c.bytes);
        EXPECT_EQ (isOsSyxFile (file.getFullPathName()), c.isOs);
        // bytes[4] is evaluated only when isOs is true, so the cases with 0 and 4 bytes never
        // index past their end.
        EXPECT_TRUE (log.contains (spdlog::level::info, c.isOs ? "Trying to send OS for " + std::string (legacyDeviceTypeName ((int8_t) c.bytes[4])) : "Syx was not an Norvane OS"));
        EXPECT_EQ (checkSyxFileForDeviceType (c.expectedType, file.getFullPathName()), c.matches);
        EXPECT_TRUE (log.contains (spdlog::level::info, c.line)) << c.line;
    }
}

// Gaps inside the table (18, 21), the first number after it (23) and values outside a signed byte
// (255, 1000) must all give a name, never a null pointer or a read out of range.
TEST_F (SysexFileChecksTest, LegacyDeviceTypeNames)
{
    EXPECT_STREQ (legacyDeviceTypeName (0), "Velox MIDI protocol");
    EXPECT_STREQ (legacyDeviceTypeName (6), "Brindle/Keys");
    EXPECT_STREQ (legacyDeviceTypeName (16), "MIDI RPC");
    EXPECT_STREQ (legacyDeviceTypeName (17), "Pebble:Two");
    EXPECT_STREQ (legacyDeviceTypeName (22), "Heron");
    for (const int unnamed : { 18, 21, 23, -1, -128, 255, 1000 })
        EXPECT_STREQ (legacyDeviceTypeName (unnamed), "Unknown") << unnamed;
}

TEST_F (SysexFileChecksTest, MissingFilesFIFOsAndFoldersAreRefusedAtOnceWithTheFileName)
{
    // The .syx ending on all three names keeps the extension from being the reason for a refusal.
    const auto fifo = folder.getFile().getChildFile ("x.syx");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto missing = folder.getFile().getChildFile ("gone.syx");
    const auto directory = folder.getFile().getChildFile ("dir.syx");
    directory.createDirectory();

    for (const auto& file : { fifo, missing, directory })
    {
        SCOPED_TRACE (file.getFileName());
        log.sink().clear();
        // A FIFO without a writer would block a plain open or read for ever.
        EXPECT_FALSE (isOsSyxFile (file.getFullPathName()));
        EXPECT_FALSE (checkSyxFileForDeviceType (13, file.getFullPathName()));
        EXPECT_FALSE (zipHoldsOsSyx (file.getFullPathName()));
        // Three checks run on each path but two lines are expected: one of the checks refuses
        // without this message.
        EXPECT_EQ (log.count ("Failed to open file: " + file.getFileName().toStdString()), 2);
    }
}

TEST_F (SysexFileChecksTest, ASparseFourGibibyteFileIsAnsweredFromItsFirstBytes)
{
    const auto big = write ("big.syx", osprey);
    {
        // The stream opens the existing file without truncating it, so the image stays at the
        // front. Seeking to 4294967296 and writing one byte leaves a hole that takes up almost no
        // disk space. The block closes the stream, which flushes the byte before the size is
        // checked.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (int64_t (4) << 30));
        out.writeByte (0x00);
    }
    ASSERT_EQ (big.getSize(), (int64_t (4) << 30) + 1);

    // Taken after the file is written, so the difference covers the three checks and the small
    // reads of /proc/self/io. The limit of 16 MiB is 1/256 of the file's size.
    const auto readBefore = bytesReadByThisProcess();
    ASSERT_GE (readBefore, 0);
    EXPECT_TRUE (isOsSyxFile (big.getFullPathName()));
    EXPECT_TRUE (checkSyxFileForDeviceType (13, big.getFullPathName()));
    EXPECT_FALSE (zipHoldsOsSyx (big.getFullPathName()));
    // The archive check looks for a directory near the end; nothing reads the gigabytes between.
    EXPECT_LT (bytesReadByThisProcess() - readBefore, int64_t (16) << 20);
}

TEST_F (SysexFileChecksTest, ZipArchivesHoldAnOsImageOnlyAsOneOfExactlyTwoEntries)
{
    // 304 characters with the ending, longer than the 255 bytes that common file systems allow for
    // a name: an entry's name must not be treated as one that can be created on disk.
    const auto longName = juce::String::repeatedString ("n", 300) + ".syx";
    struct Case
    {
        const char* what;
        juce::StringArray entries;
        bool holds;
    };
    const std::vector<Case> cases {
        { "one entry", { "os.syx" }, false },
        { "syx first of two", { "os.syx", "readme.txt" }, true },
        { "syx second of two", { "readme.txt", "os.syx" }, true },
        { "three entries", { "os.syx", "readme.txt", "notes.txt" }, false },
        { "syx third of three", { "a.txt", "b.txt", "os.syx" }, false },
        { "upper-case SYX: kinds are told without regard to case", { "OS.SYX", "readme.txt" }, true },
        { "name of 300+ characters", { longName, "readme.txt" }, true },
        { "control characters", { juce::String ("o\x01s\n\t.syx"), "readme.txt" }, true },
        { "no syx", { "a.bin", "b.bin" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share the name a.zip; writeZip deletes the old archive first, so no entries
        // are carried over.
        EXPECT_EQ (zipHoldsOsSyx (zipOf ("a.zip", c.entries).getFullPathName()), c.holds);
    }

    EXPECT_FALSE (zipHoldsOsSyx (write ("plain.zip", osprey).getFullPathName()));
    EXPECT_FALSE (zipHoldsOsSyx (write ("empty.zip", {}).getFullPathName()));
}
} // namespace
