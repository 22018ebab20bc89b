// The zip writer that deflates entries in pieces on several threads, read back by the framework's
// reader and by the unzip tool, which checks every entry's CRC-32.
#include <gtest/gtest.h>

#include <cmath>

#include "jobs/zip_archive_writer.h"
#include "scratch_folder.h"
#include "unzip_tool.h"

namespace
{
// Compressible, but not trivially: words from a small vocabulary in a varying order.
std::vector<uint8_t> textLikeBytes (size_t size, uint32_t seed)
{
    static const char* const words[] { "kick ", "snare ", "hat ", "tom ", "crash ", "ride ", "clap ", "rim ", "\n" };
    std::vector<uint8_t> bytes;
    bytes.reserve (size);
    juce::Random random (seed);
    while (bytes.size() < size)
        for (const char* c = words[random.nextInt (9)]; *c != 0 && bytes.size() < size; ++c)
            bytes.push_back (static_cast<uint8_t> (*c));
    return bytes;
}

// What backups hold most: 16-bit audio, a decaying tone over noise.
std::vector<uint8_t> audioLikeBytes (size_t size, int seed)
{
    std::vector<uint8_t> bytes (size & ~size_t (1));
    juce::Random random (seed);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const auto t = static_cast<double> (i / 2) / 48000.0;
        const auto value = 8000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) * std::exp (-std::fmod (t, 0.5) * 4.0)
            + (random.nextDouble() - 0.5) * 600.0;
        const auto sample = static_cast<int16_t> (value);
        bytes[i] = static_cast<uint8_t> (sample & 0xFF);
        bytes[i + 1] = static_cast<uint8_t> ((sample >> 8) & 0xFF);
    }
    return bytes;
}

std::vector<uint8_t> contentOf (juce::ZipFile& zip, int index)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    juce::MemoryBlock block;
    if (in != nullptr)
        in->readIntoMemoryBlock (block);
    return { static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize() };
}

TEST (ZipArchiveWriter, EntriesOfManyPiecesReadBackWhole)
{
    ScratchFolder scratch;
    const auto large = textLikeBytes (3 * ZipArchiveWriter::pieceBytes + 12345, 1);
    const auto exact = textLikeBytes (2 * ZipArchiveWriter::pieceBytes, 2);
    auto noise = std::vector<uint8_t> (ZipArchiveWriter::pieceBytes + 7);
    juce::Random (3).fillBitsRandomly (noise.data(), noise.size());
    const auto onDisk = scratch / "large.bin";
    ASSERT_TRUE (onDisk.replaceWithData (large.data(), large.size()));

    const struct
    {
        juce::String name;
        std::vector<uint8_t> content;
    } entries[] = { { "manifest.json", textLikeBytes (300, 4) },
                    { "Samples/empty.wav", {} },
                    { "Samples/Größe 1.wav", exact },
                    { "noise.bin", noise },
                    { "large.bin", large } };

    const juce::Time time (2024, 4, 6, 13, 45, 58, 0, true);
    ZipArchiveWriter writer (5);
    for (const auto& entry : entries)
        if (entry.name == "large.bin")
            writer.addFile (onDisk, {});
        else
            writer.addData (entry.content, entry.name, time);
    const auto archive = scratch / "archive.zip";
    {
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (writer.writeTo (out));
    }

    // The unzip tool checks each entry against its CRC-32 and size.
    const auto tested = runUnzip ({ "-t", archive.getFullPathName() });
    EXPECT_TRUE (tested.contains ("No errors detected")) << tested;

    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const auto& expected = entries[static_cast<size_t> (i)];
        SCOPED_TRACE (expected.name);
        const auto* entry = zip.getEntry (i);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->filename, expected.name);
        EXPECT_EQ (entry->uncompressedSize, static_cast<juce::int64> (expected.content.size()));
        EXPECT_TRUE (contentOf (zip, i) == expected.content);
        if (expected.name != "large.bin")
            EXPECT_EQ (entry->fileTime.toMilliseconds(), time.toMilliseconds()); // to the two seconds the format holds
    }
}

TEST (ZipArchiveWriter, DeflatesASampleAsTightlyAsTheFrameworksWriterAtTheSameLevel)
{
    // The pieces start without the dictionary of the one before and end in a flush: on a
    // sample of several pieces that costs well under a percent against one zlib stream.
    const auto content = audioLikeBytes (4 * ZipArchiveWriter::pieceBytes + 999, 5);

    juce::MemoryOutputStream theirs;
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), false), 5, "a", juce::Time());
    ASSERT_TRUE (builder.writeToStream (theirs, nullptr));

    ScratchFolder scratch;
    const auto archive = scratch / "ours.zip";
    {
        juce::FileOutputStream out (archive);
        ZipArchiveWriter writer (5);
        writer.addData (content, "a", juce::Time());
        ASSERT_TRUE (writer.writeTo (out));
    }
    EXPECT_LT (static_cast<double> (archive.getSize()), static_cast<double> (theirs.getDataSize()) * 1.02);
    EXPECT_LT (static_cast<double> (archive.getSize()), static_cast<double> (content.size()) * 0.95);
}

// The bytes of an archive are the same whether its entries were deflated while others were still
// being added, on one thread, or all at once when it was written; and they read back as written.
// (Not compared with fixed bytes: another version of the deflate library may choose other blocks.)
TEST (ZipArchiveWriter, TheArchiveIsTheSameByteForByteHoweverItsPiecesWereScheduled)
{
    ScratchFolder scratch;
    const juce::Time time (2024, 4, 6, 13, 45, 58, 0, true);
    const auto onDisk = scratch / "two pieces.wav";
    const auto fileContent = textLikeBytes (ZipArchiveWriter::pieceBytes + 999, 7);
    ASSERT_TRUE (onDisk.replaceWithData (fileContent.data(), fileContent.size()));
    ASSERT_TRUE (onDisk.setLastModificationTime (time));

    const auto song = textLikeBytes (3 * ZipArchiveWriter::pieceBytes + 5, 8);
    const auto manifest = textLikeBytes (400, 9);
    const auto archiveOf = [&] (int threadsBeforeWriting) {
        ZipArchiveWriter writer (5, threadsBeforeWriting);
        writer.addFile (onDisk, "Samples/samples/two pieces.wav");
        writer.addData (song, "Song", time);
        writer.addData (manifest, "manifest.json", time, true);
        juce::MemoryOutputStream out;
        EXPECT_TRUE (writer.writeTo (out));
        return out.getMemoryBlock();
    };
    const auto oneThreadFirst = archiveOf (1);
    EXPECT_EQ (archiveOf (0), oneThreadFirst);
    EXPECT_LT (oneThreadFirst.getSize(), fileContent.size() + song.size() + manifest.size()) << "nothing was deflated";

    juce::MemoryInputStream in (oneThreadFirst, false);
    juce::ZipFile zip (in);
    ASSERT_EQ (zip.getNumEntries(), 3);
    const std::pair<const char*, const std::vector<uint8_t>*> expected[] {
        { "Samples/samples/two pieces.wav", &fileContent }, { "Song", &song }, { "manifest.json", &manifest }
    };
    for (const auto& [name, content] : expected)
    {
        const auto index = zip.getIndexOfFileName (name);
        ASSERT_GE (index, 0) << name;
        EXPECT_TRUE (contentOf (zip, index) == *content) << name;
        EXPECT_EQ (zip.getEntry (index)->fileTime.toMilliseconds(), time.toMilliseconds()) << name;
    }
    const auto archive = scratch / "scheduled.zip";
    ASSERT_TRUE (archive.replaceWithData (oneThreadFirst.getData(), oneThreadFirst.getSize()));
    const auto tested = runUnzip ({ "-t", archive.getFullPathName() });
    EXPECT_TRUE (tested.contains ("No errors detected")) << tested;
}

// A backup that fails or is cancelled while its entries wait for their turn drops the writer
// before it writes: the waiting pieces give up rather than hold the pool's threads.
TEST (ZipArchiveWriter, AWriterDroppedBeforeWritingLeavesNoPieceWaiting)
{
    for (const int threadsBeforeWriting : { 1, 2 })
    {
        auto writer = std::make_unique<ZipArchiveWriter> (5, threadsBeforeWriting);
        for (uint32_t i = 0; i < 4; ++i)
            writer->addData (textLikeBytes (4 * ZipArchiveWriter::pieceBytes, i), "entry " + juce::String (i), juce::Time());
        writer.reset();

        // Nothing of the dropped writer holds the pool: the next backup's archive is written whole.
        ZipArchiveWriter next (5, threadsBeforeWriting);
        const auto content = textLikeBytes (2 * ZipArchiveWriter::pieceBytes + 3, 42);
        next.addData (content, "next", juce::Time());
        juce::MemoryOutputStream out;
        ASSERT_TRUE (next.writeTo (out));
        const auto archive = out.getMemoryBlock();
        juce::MemoryInputStream in (archive, false);
        juce::ZipFile zip (in);
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_TRUE (contentOf (zip, 0) == content);
    }
}

TEST (ZipArchiveWriter, AnUnreadableFileFailsTheArchive)
{
    ScratchFolder scratch;
    ZipArchiveWriter writer (5);
    writer.addData ({ 1, 2, 3 }, "first", juce::Time::getCurrentTime());
    writer.addFile (scratch / "missing.wav", {});
    juce::MemoryOutputStream out;
    EXPECT_FALSE (writer.writeTo (out));
}
} // namespace
