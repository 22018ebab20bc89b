/*
 * Checks how FileList is read from and written to XML text, and how dropped paths become lists of
 * files. Descriptions go through parse, which turns text into a tree and the tree into a FileList,
 * or through the two describe functions first, so that writer and reader are tested against each
 * other. The tests on disk build real files in a temporary folder, because sizes and folder flags
 * of computer paths come from the file system. Folder expansion is run on another thread, and a
 * death test pins down that a folder may not be walked on the message thread.
 */
#include <gtest/gtest.h>

#include "explorers/file_list.h"
#include "jobs/drag_text.h"
#include "jobs/private_temp_folder.h"
#include "testing/off_message_thread.h"

namespace
{
// A juce::String of UTF-8 bytes (in a StringArray initializer a CharPointer_UTF8 decays to Latin-1 text).
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// GoogleTest constructs a new fixture for each TEST_F, and the member initializer of temp runs
// before the test body, so tests share no files.
class FileListOnDisk : public ::testing::Test
{
protected:
    // Parent folders are created first, so relative may name a nested path such as
    // "deep/one/d.aif". The content is the letter x repeated, one byte each in UTF-8, so make
    // ("plain.wav", 5) gives a size of exactly 5.
    juce::File make (const juce::String& relative, int bytes = 3)
    {
        auto file = root().getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (juce::String::repeatedString ("x", bytes).toRawUTF8(), static_cast<size_t> (bytes));
        return file;
    }

    juce::File folder (const juce::String& relative)
    {
        auto made = root().getChildFile (relative);
        made.createDirectory();
        return made;
    }

    const juce::File& root() const { return temp->getFolder(); }

    std::unique_ptr<PrivateTempFolder> temp = PrivateTempFolder::create (juce::File::getSpecialLocation (juce::File::tempDirectory));
};

// Sorts with case taken into account, since the argument of sort is ignoreCase. Expected names
// must be sorted the same way before a comparison: "KICK.WAV" comes before "Snare.Wav", and both
// before "pad.AiFf".
juce::StringArray namesOf (const FileList& list)
{
    juce::StringArray names;
    for (const auto& entry : list.files)
        names.add (entry.name);
    names.sort (false);
    return names;
}

FileList parse (const juce::String& xml) { return FileList::fromValueTree (valueTreeFromXmlString (xml)); }

TEST (FileListFromValueTree, ReadsEveryShapeOfDescription)
{
    {
        SCOPED_TRACE ("no META: every child is an entry");
        const auto list = parse (R"(<FILELIST><FILE location="/a" name="x"/><OTHER location="/b"/></FILELIST>)");
        EXPECT_EQ (list.targetMachine, 0);
        EXPECT_EQ (list.cwd, "");
        ASSERT_EQ (list.files.size(), 2u);
        // The tag name of a child does not matter: OTHER becomes an entry just as FILE does.
        EXPECT_EQ (list.files[1].location, "/b");
    }
    {
        SCOPED_TRACE ("device entry without hash");
        const auto list = parse (R"(<FILELIST><META targetMachine="77" cwd="/s"/><FILE machine="77" location="/s" name="k.wav" size="4294967295" isdir="0"/></FILELIST>)");
        EXPECT_EQ (list.targetMachine, 77);
        EXPECT_EQ (list.cwd, "/s");
        ASSERT_EQ (list.files.size(), 1u);
        // An entry with a location but without a hash attribute reads "0"; the entry further down
        // with neither location nor path reads an empty hash.
        EXPECT_EQ (list.files[0].hash, "0");
        // 4294967295 is 2^32 - 1, which a signed 32-bit integer cannot hold, so the size has to be
        // parsed as a 64-bit number.
        EXPECT_EQ (list.files[0].size, 4294967295LL);
        EXPECT_FALSE (list.files[0].isDirectory);
        EXPECT_EQ (list.files[0].path, "");
    }
    {
        SCOPED_TRACE ("device entry with location only: defaults");
        // The location is present but empty, and isdir is still read from the description.
        const auto list = parse (R"(<FILELIST><FILE location="" isdir="1"/></FILELIST>)");
        ASSERT_EQ (list.files.size(), 1u);
        EXPECT_EQ (list.files[0].location, "");
        EXPECT_EQ (list.files[0].name, "");
        EXPECT_TRUE (list.files[0].isDirectory);
    }
    {
        SCOPED_TRACE ("neither location nor path");
        const auto list = parse (R"(<FILELIST><META targetMachine="1"/><FILE/></FILELIST>)");
        ASSERT_EQ (list.files.size(), 1u);
        EXPECT_EQ (list.files[0].path, "");
        EXPECT_EQ (list.files[0].name, "");
        EXPECT_EQ (list.files[0].size, 0);
        EXPECT_EQ (list.files[0].hash, "");
    }
    {
        SCOPED_TRACE ("relative and home paths name no file of this process");
        // Resolved against the working or home folder, these could hit real files on the machine
        // running the test. The entries are kept in the list but get no location or size, and
        // existingPaths leaves them out.
        const auto list = parse (R"(<FILELIST><FILE path="CMakeCache.txt"/><FILE path="~/.bashrc"/></FILELIST>)");
        ASSERT_EQ (list.files.size(), 2u);
        EXPECT_EQ (list.files[0].location, "");
        EXPECT_EQ (list.files[0].size, 0);
        EXPECT_TRUE (FileList::existingPaths (list).empty());
    }
}

TEST_F (FileListOnDisk, ComputerPathsAreUnquotedOnceAndCompletedFromTheFileSystem)
{
    const auto plain = make ("plain.wav", 5);
    // The quotes belong to the file's name here, so removing more than one pair from the written
    // path would point to another file.
    const auto quoted = make ("\"q\"", 7);
    const auto sub = folder ("sub");

    // written is the path attribute as it stands in the description; the other fields are what the
    // entry must hold afterwards. A size of -1 means that the size is not compared.
    struct Case
    {
        juce::String written;
        juce::String path;
        juce::String name;
        juce::int64 size;
        bool isDirectory;
    };
    const Case cases[] {
        { plain.getFullPathName().quoted(), plain.getFullPathName(), "plain.wav", 5, false },
        { "'" + plain.getFullPathName() + "'", plain.getFullPathName(), "plain.wav", 5, false },
        { plain.getFullPathName(), plain.getFullPathName(), "plain.wav", 5, false },
        // A path that itself ends with a quote loses only the pair around it.
        { "\"" + quoted.getFullPathName() + "\"", quoted.getFullPathName(), "\"q\"", 7, false },
        { sub.getFullPathName().quoted(), sub.getFullPathName(), "sub", -1, true }, // a folder's size is the file system's
        { root().getChildFile ("gone.wav").getFullPathName().quoted(), root().getChildFile ("gone.wav").getFullPathName(), "gone.wav", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        // The entry is read from a tree built in place, without XML text between, so only the
        // handling of quotes and the file system lookup are under test.
        const auto entry = FileList::Entry::fromValueTree (juce::ValueTree (juce::Identifier ("FILE"), { { "path", c.written } }));
        EXPECT_EQ (entry.path, c.path);
        EXPECT_EQ (entry.name, c.name);
        // Holds for "gone.wav" too: name and location follow from the path, while size 0 and the
        // false folder flag stand for a file that is not there.
        EXPECT_EQ (entry.location, root().getFullPathName());
        if (c.size >= 0)
            EXPECT_EQ (entry.size, c.size);
        EXPECT_EQ (entry.isDirectory, c.isDirectory);
        EXPECT_EQ (entry.hash, "");
    }
}

TEST_F (FileListOnDisk, BothWritersRoundTripThroughTheirXmlText)
{
    const auto music = folder (utf8 ("M\xc3\xbcsik"));
    // The literal is split because a hex escape takes in every hex digit after it: "\x9f" followed
    // directly by "e" would be read as one escape, 9fe. The ampersand and angle brackets must
    // survive XML escaping.
    const auto a = make (utf8 ("M\xc3\xbcsik/Gr\xc3\xb6\xc3\x9f"
                               "e & <1>.wav"),
                         11);
    // Double quotes inside the name meet both the quoting of the path and that of the XML
    // attribute.
    const auto b = make (utf8 ("M\xc3\xbcsik/\xe6\x97\xa5\xe6\x9c\xac \"x\".aif"), 2);
    const auto endsInQuote = make (utf8 ("M\xc3\xbcsik/\"q\""), 1);

    const auto fromComputer = parse (FileList::describeComputerFiles (music, { a, b, endsInQuote }));
    // The writer for computer files stores machine 1, unlike lists made by fromFiles, which carry
    // 0.
    EXPECT_EQ (fromComputer.targetMachine, 1);
    EXPECT_EQ (fromComputer.cwd, music.getFullPathName());
    ASSERT_EQ (fromComputer.files.size(), 3u);
    EXPECT_EQ (fromComputer.files[0].path, a.getFullPathName());
    EXPECT_EQ (fromComputer.files[2].path, endsInQuote.getFullPathName());
    EXPECT_EQ (fromComputer.files[2].size, 1);
    EXPECT_EQ (fromComputer.files[0].name, a.getFileName());
    EXPECT_EQ (fromComputer.files[0].size, 11);
    EXPECT_EQ (fromComputer.files[1].name, b.getFileName());
    EXPECT_EQ (fromComputer.files[1].location, music.getFullPathName());

    // Size and hash both have the top bit of 32 set, so a detour through a signed integer would
    // turn them negative. The split literal keeps the "b" of "ber" out of the hex escape before
    // it.
    const std::vector<FileList::DeviceRow> rows {
        { 5, utf8 ("/Kl\xc3\xa4nge"), utf8 ("\xc3\x9c"
                                            "ber.wav"),
          0xffffffffu, 0xfedcba98u, false },
        { 5, "/", "folder", 0, 0, true },
    };
    const auto fromDevice = parse (FileList::describeDeviceRows (5, "/", rows));
    EXPECT_EQ (fromDevice.targetMachine, 5);
    EXPECT_EQ (fromDevice.cwd, "/");
    ASSERT_EQ (fromDevice.files.size(), 2u);
    EXPECT_EQ (fromDevice.files[0].location, rows[0].location);
    EXPECT_EQ (fromDevice.files[0].name, rows[0].name);
    EXPECT_EQ (fromDevice.files[0].size, 0xffffffffLL);
    // The hash is written as an unsigned decimal: 0xfedcba98 is 4275878552, where a signed 32-bit
    // reading would give -19088744.
    EXPECT_EQ (fromDevice.files[0].hash, "4275878552");
    EXPECT_FALSE (fromDevice.files[0].isDirectory);
    EXPECT_TRUE (fromDevice.files[1].isDirectory);
    // Device rows are described by location and name, so path stays empty.
    EXPECT_EQ (fromDevice.files[1].path, "");
}

TEST_F (FileListOnDisk, DroppedPathsCarryNoMachineAndVanishedOnesAreLeftOut)
{
    const auto kept = make ("kick.wav", 4);
    const auto gone = make ("gone.wav", 4);
    // A relative path still becomes an entry, which is why three are counted below, but
    // existingPaths does not return it.
    const auto list = FileList::fromFiles ({ kept.getFullPathName(), gone.getFullPathName(), "relative.wav" });
    EXPECT_EQ (list.targetMachine, 0);
    EXPECT_EQ (list.cwd, "");
    ASSERT_EQ (list.files.size(), 3u);
    EXPECT_EQ (list.files[1].size, 4);

    // Deleted after list was made: its entry keeps the size of 4 read earlier, while a list made
    // now reads 0.
    gone.deleteFile();
    const auto again = FileList::fromFiles ({ gone.getFullPathName() });
    EXPECT_EQ (again.files[0].size, 0);
    EXPECT_FALSE (again.files[0].isDirectory);
    // Uses the older list, which still holds the deleted file, so existence has to be tested at
    // the time of this call and not when the list was made.
    EXPECT_EQ (FileList::existingPaths (list), std::vector<juce::String> { kept.getFullPathName() });
}

TEST_F (FileListOnDisk, ExpandAndFilterSearchesFoldersAndTestsExtensionsAsSubstrings)
{
    folder ("deep");
    make ("deep/a.wav");
    make ("deep/b.WAV");
    make ("deep/one/two/three/c.aiff");
    make ("deep/one/d.aif");
    make ("deep/one/readme.txt");
    make ("deep/one/noext");
    make ("a;b/inside.wav");
    make ("a/not-this.wav");
    make ("mixed/Snare.Wav");
    make ("mixed/KICK.WAV");
    make ("mixed/sub/pad.AiFf");
    make ("mixed/notes.TXT");
    const auto looseMixed = juce::StringArray { make ("Q.Wav").getFullPathName(), make ("R.AIF").getFullPathName() };
    // The dot in "v1.0" belongs to the folder, so "noext" must count as a file without extension.
    const auto loose = juce::StringArray { make ("x.aif").getFullPathName(), make ("y.ff").getFullPathName(),
                                           make ("z.wav").getFullPathName(), make ("plain").getFullPathName(),
                                           make ("v1.0/noext").getFullPathName() };

    struct Case
    {
        juce::StringArray paths;
        juce::String pattern;
        juce::StringArray names;
    };
    // Folders and loose files are matched differently. Inside a folder the pattern is a wildcard,
    // so "*.aif" finds d.aif but not c.aiff. The path "vanished" is no folder on disk, so it is
    // treated as a loose file without extension and passes.
    const Case cases[] {
        { { root().getChildFile ("deep").getFullPathName() }, "*.wav;*.aiff", { "a.wav", "b.WAV", "c.aiff" } },
        { { root().getChildFile ("deep").getFullPathName() }, "*.aif", { "d.aif" } },
        // An empty pattern lets only extension-less files through and finds nothing in folders.
        { { root().getChildFile ("deep").getFullPathName() }, "", {} },
        { loose, "", { "noext", "plain" } },
        // The extension test is a plain substring test of the pattern: "aif" and "ff" are in "*.aiff".
        { loose, "*.aiff", { "noext", "plain", "x.aif", "y.ff" } },
        { loose, "*.WAV", { "noext", "plain", "z.wav" } },
        // ";" is part of a folder name, not a list of folders.
        { { root().getChildFile ("a;b").getFullPathName() }, "*.wav", { "inside.wav" } },
        { { root().getChildFile ("vanished").getFullPathName() }, "*.wav", { "vanished" } },
        // Samplers and FAT volumes write upper- and mixed-case names: the same kinds of file.
        { { root().getChildFile ("mixed").getFullPathName() }, "*.wav;*.aiff", { "KICK.WAV", "Snare.Wav", "pad.AiFf" } },
        { looseMixed, "*.wav;*.aiff", { "Q.Wav", "R.AIF" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paths.joinIntoString (",") + " / " + c.pattern);
        // Several cases hold folders, and expanding one on the message thread ends the process, so
        // all cases run on another thread.
        const auto result = ferrin::testing::offMessageThread ([&] { return FileList::expandAndFilter (FileList::fromFiles (c.paths), c.pattern); });
        EXPECT_EQ (result.cwd, "");
        auto expected = c.names;
        expected.sort (false);
        EXPECT_EQ (namesOf (result), expected);
        // A folder is replaced by the files found in it and does not remain as an entry itself.
        for (const auto& entry : result.files)
            EXPECT_FALSE (entry.isDirectory);
    }
}
} // namespace

TEST (FileListDeathTest, AFolderIsWalkedNeverOnTheMessageThread)
{
    // The threadsafe style runs the test binary again for the death statement instead of only
    // forking, which matters when the process may already have other threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Files alone are only filtered: a drop of files does that on the message thread.
    EXPECT_EQ (FileList::expandAndFilter (FileList::fromFiles ({ "/nowhere/a.wav", "/nowhere/b.txt" }), "*.wav").files.size(), 1u);
    // The temporary folder is used because it exists: a missing path would be filtered as a file
    // and would not end the process.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    EXPECT_DEATH (FileList::expandAndFilter (FileList::fromFiles ({ folder }), "*.wav"), "expandAndFilter ran outside a thread other than the message thread");
}
