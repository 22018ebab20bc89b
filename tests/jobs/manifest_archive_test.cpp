/*
 * Writes archives into a scratch folder and checks them twice: with the external unzip tool, then
 * with the project's own readers, so a mistake shared by writer and reader still shows. The
 * failure tests also list the folder afterwards, because a leftover or lost file counts as a
 * failure even when the return value is right. The reader tests need no writer: they feed in
 * hand-made zips with wrong names, contents or declared sizes. Entry lists own their temporary
 * files, so a list's lifetime decides when its inputs disappear from disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "crafted_zip.h"
#include "jobs/file_kinds.h"
#include "jobs/manifest_archive.h"
#include "scratch_folder.h"
#include "testing/log_capture.h"
#include "unzip_tool.h"

using namespace norvane::cloud::model;

namespace
{
// The returned object owns the file on disk and removes it when destroyed, so the caller must hold
// it for as long as the content is needed.
std::unique_ptr<TempFile> tempFileWith (const juce::File& file, const juce::String& content)
{
    file.getParentDirectory().createDirectory();
    // Both flags are false and the line ending is null, so plain UTF-8 goes out with no byte order
    // mark and unchanged line feeds. "KICKKK" is therefore exactly 6 bytes on disk.
    file.replaceWithText (content, false, false, nullptr);
    return std::make_unique<TempFile> (file);
}

juce::StringArray listing (const juce::File& folder)
{
    juce::StringArray names;
    // Hidden files are not filtered out, so a partial file left by a failed write would appear
    // here. The search is not recursive: "inputs" counts as one name whatever it holds.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // The sort is case-sensitive, which puts "Song.mrprj.zip" before "inputs" in the expected
    // lists.
    names.sort (false);
    return names;
}

struct ManifestArchive : ::testing::Test
{
    // Must stay the first member: the two paths below are built from it during initialisation.
    ScratchFolder scratch;
    juce::File inputs = scratch / "inputs";
    juce::File archive = scratch / "Song.mrprj.zip";

    Container projectContainer() const
    {
        auto c = makeContainer (0, 14, "Song");
        c.FirmwareVersion = "1.20";
        // The paths match the entry names in projectEntries(), and 6 and 8 are the byte lengths of
        // the contents written there. Change both together.
        c.Samples = std::vector<Sample> { { "Samples/samples/drums/kick.wav", "1", 6 }, { "Samples/x.wav", "2", 8 } };
        return c;
    }

    // Each call rewrites the same three paths. If two lists are alive at once, destroying one
    // deletes the files the other still points to.
    ArchiveEntries projectEntries() const
    {
        ArchiveEntries entries;
        entries.emplace_back ("Samples/samples/drums/kick.wav", tempFileWith (inputs.getChildFile ("1.wav"), "KICKKK"));
        entries.emplace_back ("Samples/x.wav", tempFileWith (inputs.getChildFile ("2.wav"), "XXXXXXXX"));
        entries.emplace_back ("Song", tempFileWith (inputs.getChildFile ("payload.bin"), juce::String::repeatedString ("payload", 1000)));
        return entries;
    }
};
} // namespace

TEST_F (ManifestArchive, AnIndependentReaderSeesTheManifestThenTheEntriesAllDeflated)
{
    const auto container = projectContainer();
    // Starts at zero so that any larger value proves the write reported progress. The other tests
    // pass null, so the pointer is optional.
    double progress = 0;
    ASSERT_TRUE (writeManifestArchive (archive.getFullPathName().toStdString(), container, projectEntries(), &progress));
    EXPECT_GT (progress, 0.0);

    const auto path = archive.getFullPathName();
    EXPECT_EQ (juce::StringArray::fromLines (runUnzip ({ "-Z1", path }).trim()),
               juce::StringArray ({ "manifest.json", "Samples/samples/drums/kick.wav", "Samples/x.wav", "Song" }));
    const auto verbose = runUnzip ({ "-v", path });
    // unzip -v prints the method of each entry, and a stored one would not match. Four means the
    // manifest plus three entries, even the 6-byte one.
    int deflated = 0;
    for (const auto& line : juce::StringArray::fromLines (verbose))
        deflated += line.contains ("Defl:N") ? 1 : 0;
    EXPECT_EQ (deflated, 4) << verbose;
    EXPECT_EQ (runUnzip ({ "-p", path, "manifest.json" }).toStdString(), containerToJson (container));
    EXPECT_EQ (runUnzip ({ "-p", path, "Samples/x.wav" }), "XXXXXXXX");
    EXPECT_TRUE (runUnzip ({ "-t", path }).contains ("No errors detected"));

    norvane::juce_tools::SafeZipArchive zip (archive);
    EXPECT_EQ (parseContainer (readManifest (zip)), container);
    // Index 3 is "Song", since the manifest takes index 0. Its content is the 7 letters of
    // "payload" 1000 times, hence 7000 bytes.
    const auto payload = readZipEntryBytes (zip, *zip.getZipFile().getEntry (3));
    ASSERT_TRUE (payload);
    EXPECT_EQ (payload->size(), 7000u);
    // Nothing but the archive is left beside it.
    EXPECT_EQ (listing (scratch.folder), juce::StringArray ({ "Song.mrprj.zip", "inputs", "jobtmp" }));
}

TEST_F (ManifestArchive, ReplacesAFileAtItsPathInsteadOfAppending)
{
    // This puts 100,000 bytes at the path, so an archive appended to them could not pass the size
    // check below 1000.
    archive.replaceWithText (juce::String::repeatedString ("old bytes ", 10000));
    ArchiveEntries none;
    ASSERT_TRUE (writeManifestArchive (archive.getFullPathName().toStdString(), makeContainer (3, 2, "B"), none, nullptr));
    EXPECT_EQ (juce::StringArray::fromLines (runUnzip ({ "-Z1", archive.getFullPathName() }).trim()), juce::StringArray ({ "manifest.json" }));
    EXPECT_LT (archive.getSize(), 1000);
}

TEST_F (ManifestArchive, AFailedWriteLeavesNothingAndKeepsAnOldFile)
{
    ferrin::testing::ScopedLogCapture log;
    auto entries = projectEntries();
    // Nothing creates vanished.wav, so this entry cannot be read. It comes last, after three good
    // entries.
    entries.emplace_back ("missing.wav", std::make_unique<TempFile> (inputs.getChildFile ("vanished.wav")));

    EXPECT_FALSE (writeManifestArchive (archive.getFullPathName().toStdString(), projectContainer(), entries, nullptr));
    EXPECT_EQ (listing (scratch.folder), juce::StringArray ({ "inputs", "jobtmp" }));

    // With a file already at the path, a failed write must leave its bytes untouched, so the path
    // may only be replaced once the new archive is complete.
    archive.replaceWithText ("old archive");
    EXPECT_FALSE (writeManifestArchive (archive.getFullPathName().toStdString(), projectContainer(), entries, nullptr));
    EXPECT_EQ (archive.loadFileAsString(), "old archive");
    EXPECT_EQ (listing (scratch.folder), juce::StringArray ({ "Song.mrprj.zip", "inputs", "jobtmp" }));

    const auto nowhere = scratch / "no/such/folder/a.zip";
    const auto written = writeManifestArchive (nowhere.getFullPathName().toStdString(), projectContainer(), projectEntries(), nullptr);
    EXPECT_FALSE (written);
    // The row shows this: the file and the cause, not the hidden partial file's name.
    EXPECT_EQ (written.getErrorMessage(), nowhere.getFullPathName().quoted() + " could not be written: the folder " + nowhere.getParentDirectory().getFullPathName().quoted() + " does not exist (No such file or directory)");
}

// A backup keeps its payload beside the archive while it gathers the entries. When write returns
// the job reports Done (or the failure) at once, so the entries' files must be gone by then: they
// used to go a moment later, with the job, and a user looking at Done saw the payload too.
TEST_F (ManifestArchive, TheEntriesFilesAreGoneWhenWriteReturns)
{
    ferrin::testing::ScopedLogCapture log;
    for (const bool fails : { false, true })
    {
        SCOPED_TRACE (fails ? "a failed write" : "a written archive");
        const auto target = fails ? scratch / "no/such/folder/a.zip" : archive;
        ManifestArchiveInProgress inProgress;
        for (auto& [name, file] : projectEntries())
        {
            // The content has to be read before the move below, which leaves the pointer null.
            const auto content = file->getFile().loadFileAsString().toStdString();
            inProgress.add (name, std::move (file), std::vector<uint8_t> (content.begin(), content.end()));
        }
        // The list from projectEntries() is already destroyed here. The three files survive
        // because their ownership moved into inProgress.
        ASSERT_EQ (listing (inputs).size(), 3);

        EXPECT_EQ (inProgress.write (target.getFullPathName().toStdString(), projectContainer(), nullptr).wasOk(), ! fails);
        // inProgress is still in scope, so it is write() itself, not the destructor, that must
        // have removed the files, on failure as well as success.
        EXPECT_TRUE (listing (inputs).isEmpty());
        EXPECT_EQ (target.existsAsFile(), ! fails);
    }
}

// An archive named after a project with a long name of two-byte letters (250 bytes, a legal name).
TEST_F (ManifestArchive, ALongNameOfTwoByteLetters)
{
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 121) + ".mrprj.zip";
    // 121 letters of 2 bytes make 242, and the ending adds 10. With the usual limit of 255 bytes
    // for a file name, only 3 are left for anything a temporary name might add.
    ASSERT_EQ (name.getNumBytesAsUTF8(), 252u);
    const auto target = scratch / name;
    ASSERT_TRUE (writeManifestArchive (target.getFullPathName().toStdString(), projectContainer(), projectEntries(), nullptr));
    EXPECT_TRUE (runUnzip ({ "-t", target.getFullPathName() }).contains ("No errors detected"));
    EXPECT_EQ (listing (scratch.folder), juce::StringArray ("inputs", "jobtmp", name));
}

TEST_F (ManifestArchive, RefusesWhatJucesZipWriterWouldWriteCorrupt)
{
    ferrin::testing::ScopedLogCapture log;
    // 65,534 entries and the manifest make 65,535, the count that means zip64.
    ArchiveEntries many;
    // The empty File keeps this cheap, as no files are created. The log check below shows that the
    // count caused the refusal, not an unreadable entry.
    for (int i = 0; i < 65534; ++i)
        many.emplace_back (juce::String (i), std::make_unique<TempFile> (juce::File()));
    EXPECT_FALSE (writeManifestArchive (archive.getFullPathName().toStdString(), projectContainer(), many, nullptr));
    EXPECT_TRUE (log.sink().anyContaining ("cannot hold 65535 entries"));
    EXPECT_FALSE (archive.exists());

    // A 4 GiB entry (a sparse file: nothing is read before the refusal).
    const auto huge = inputs.getChildFile ("huge.wav");
    inputs.createDirectory();
    // truncate needs an existing file.
    huge.create();
    // 1 << 32 is 4,294,967,296, one more than a 32-bit size field can hold. The cast matters,
    // because shifting a 32-bit int that far is undefined.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), juce::int64 (1) << 32), 0);
    ArchiveEntries big;
    big.emplace_back ("huge.wav", std::make_unique<TempFile> (huge));
    EXPECT_FALSE (writeManifestArchive (archive.getFullPathName().toStdString(), projectContainer(), big, nullptr));
    EXPECT_TRUE (log.sink().anyContaining ("too large for a zip archive"));
    EXPECT_FALSE (archive.exists());
    big.clear(); // the caller's list owns the temporary files
    EXPECT_FALSE (huge.exists());
}

TEST (ReadManifest, OnlyAnEntryNamedExactlyManifestJsonHoldingJson)
{
    ferrin::testing::ScopedLogCapture log;
    // The text is 53 bytes long, so the declared sizes 10 and 1000 in the last two cases fall
    // below and above the truth. ProductType mixes a number with a string to show that
    // parseContainer accepts both.
    const std::string json = R"({ "FormatVersion": "1.0", "ProductType": [14, "24"] })";
    const struct
    {
        const char* what;
        std::vector<crafted_zip::Entry> entries;
        bool found;
    } cases[] {
        { "manifest", { { "manifest.json", json } }, true },
        { "manifest after others", { { "a.wav", "x" }, { "manifest.json", json } }, true },
        { "no manifest", { { "a.wav", "x" } }, false },
        { "upper case name", { { "MANIFEST.JSON", json } }, false },
        { "in a folder", { { "x/manifest.json", json } }, false },
        { "not JSON", { { "manifest.json", "not json" } }, false },
        { "not UTF-8", { { "manifest.json", "{ \"Payload\": \"\xff\xfe\" }" } }, false },
        { "nested too deep", { { "manifest.json", std::string (100000, '[') } }, false },
        { "declares fewer bytes than it holds", { { "manifest.json", json, true, 10 } }, false },
        { "declares more bytes than it holds", { { "manifest.json", json, true, 1000 } }, false },
    };
    for (const auto& c : cases)
    {
        norvane::juce_tools::SafeZipArchive zip (crafted_zip::zip (c.entries));
        const auto manifest = readManifest (zip);
        // Every kind of failure must come back as a value that is not an object. That includes the
        // 100,000 open brackets, which could exhaust the stack of a parser that recurses without a
        // limit.
        EXPECT_EQ (manifest.isObject(), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ (parseContainer (manifest).ProductType, (std::vector<int> { 14, 24 })) << c.what;
        }
    }
}

TEST (ReadZipEntryBytes, ReportsEntriesThatCannotBeReadAndReservesNoDeclaredSize)
{
    ferrin::testing::ScopedLogCapture log;
    norvane::juce_tools::SafeZipArchive zip (crafted_zip::zip ({ { "a.bin", "hello" }, { "liar.bin", "hello", true, 0xFFFFFFF0u } }));
    // The false size must not stop the archive from opening: only reading that entry fails, and
    // "a.bin" stays readable.
    ASSERT_TRUE (zip.isOk()) << zip.getStatus().getErrorMessage();

    EXPECT_EQ (readZipEntryBytes (zip, 0, 0), std::optional<std::vector<uint8_t>> (std::vector<uint8_t> { 'h', 'e', 'l', 'l', 'o' }));
    EXPECT_FALSE (readZipEntryBytes (zip, 1, 0));
    EXPECT_FALSE (readZipEntryBytes (zip, *zip.getZipFile().getEntry (1)));
    // The archive has two entries, so index 7 is out of range and must give an empty result.
    EXPECT_FALSE (readZipEntryBytes (zip, 7, 0));
    // A default-made entry that does not come from this archive must be refused too.
    juce::ZipFile::ZipEntry stranger;
    EXPECT_FALSE (readZipEntryBytes (zip, stranger));
    // 4294967280 is 0xFFFFFFF0, almost 4 GiB declared for 5 bytes of data. Reserving memory by
    // that number would be a huge allocation.
    EXPECT_TRUE (log.sink().anyContaining ("\"liar.bin\" declares 4294967280 bytes"));
}
