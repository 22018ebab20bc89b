/*
 * Deflates entries in 1 MiB pieces on a thread pool and joins the results into one zip archive.
 * Adding an entry counts its pieces and dispatches some at once; each is a pool job that waits for
 * a turn, borrows a buffer and hands its result to a future. writeTo() takes the futures in
 * archive order, writes their bytes, returns the buffers and dispatches more. The entries and
 * counters belong to the calling thread; the pool meets it through DeflateTurns, PieceBuffers and
 * the futures, and reads added data in place.
 */
#include "jobs/zip_archive_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <zlib.h>

#include "base/usable_cores.h"
#include "jobs/chained_deflate.h"
#include "jobs/disk_write_failure.h"

namespace
{
using DeflatedPiece = ZipArchiveWriter::DeflatedPiece;

// Takes the checksum of the plain bytes, then deflates them into the given buffer, grown to
// chainedPieceBound() first and cut to the written length after. Nothing written marks the piece
// as failed.
DeflatedPiece deflatePiece (const uint8_t* data, size_t size, int level, bool last, ZipArchiveWriter::ByteBuffer buffer)
{
    DeflatedPiece piece;
    piece.inputSize = size;
    piece.crc = static_cast<uint32_t> (crc32 (0, data, static_cast<uInt> (size)));
    piece.bytes = std::move (buffer);
    piece.bytes.resize (chainedPieceBound (size));
    const auto written = deflateChainedPiece (data, size, level, last, piece.bytes.data(), piece.bytes.size());
    piece.bytes.resize (written);
    piece.ok = written > 0;
    return piece;
}

// Reads piece `index` of a file; a short read fails the piece.
DeflatedPiece deflateFilePiece (const juce::File& file, int64_t fileSize, size_t index, int level, bool last,
                                ZipArchiveWriter::ByteBuffer buffer)
{
    const auto start = static_cast<int64_t> (index * ZipArchiveWriter::pieceBytes);
    const auto end = std::min<int64_t> (fileSize, start + static_cast<int64_t> (ZipArchiveWriter::pieceBytes));
    // Each deflating thread reads its pieces into the same memory.
    thread_local ZipArchiveWriter::ByteBuffer input;
    input.resize (static_cast<size_t> (std::max<int64_t> (0, end - start)));
    juce::FileInputStream in (file);
    if (in.failedToOpen() || ! in.setPosition (start)
        || in.read (input.data(), input.size()) != static_cast<int> (input.size()))
        return {};
    return deflatePiece (input.data(), input.size(), level, last, std::move (buffer));
}

// MS-DOS time and date fields; the format cannot hold a time before 1980.
uint16_t dosTime (juce::Time t)
{
    // Seconds are halved to fit five bits: 13:45:30 gives 15 + 1440 + 26624 = 28079.
    return static_cast<uint16_t> (t.getSeconds() / 2 + (t.getMinutes() << 5) + (t.getHours() << 11));
}

uint16_t dosDate (juce::Time t)
{
    // The year field counts from 1980, so an earlier year would go negative; 1 January 1980, value
    // 33, is stored instead.
    if (t.getYear() < 1980)
        return static_cast<uint16_t> (1 + (1 << 5));
    // getMonth() counts from 0, the field from 1: 15 March 2024 gives 15 + 96 + 22528 = 22639.
    return static_cast<uint16_t> (t.getDayOfMonth() + ((t.getMonth() + 1) << 5) + ((t.getYear() - 1980) << 9));
}
} // namespace

// A counting gate whose limit can change while threads wait at it. After a lowering, taken may
// stand above limit; new turns then wait until enough are given back.
class ZipArchiveWriter::DeflateTurns
{
public:
    explicit DeflateTurns (int initialLimit) : limit (initialLimit) {}
    // False once the writer has gone: the piece is not wanted.
    bool take();
    void giveBack();
    void setLimit (int newLimit);
    void abandon();

private:
    std::mutex lock;
    std::condition_variable changed;
    int limit;
    int taken = 0;
    bool abandoned = false;
};

bool ZipArchiveWriter::DeflateTurns::take()
{
    std::unique_lock<std::mutex> hold (lock);
    // abandoned is tested too, so that abandon() releases the waiters even when no turn is free.
    changed.wait (hold, [this] { return abandoned || taken < limit; });
    if (abandoned)
        return false;
    ++taken;
    return true;
}

void ZipArchiveWriter::DeflateTurns::giveBack()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        --taken;
    }
    changed.notify_one();
}

void ZipArchiveWriter::DeflateTurns::setLimit (int newLimit)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        limit = newLimit;
    }
    // A raised limit can free several turns at once: from 2 to 8, six waiters may go.
    changed.notify_all();
}

void ZipArchiveWriter::DeflateTurns::abandon()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        abandoned = true;
    }
    changed.notify_all();
}

// Keeps used buffers with their capacity, so that a later piece can be sized without a new
// allocation. Locked, since pool threads take buffers while the writing thread gives them back.
class ZipArchiveWriter::PieceBuffers
{
public:
    explicit PieceBuffers (size_t kept) : mostKept (kept) {}

    ByteBuffer take()
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (free.empty())
            return {};
        auto buffer = std::move (free.back());
        free.pop_back();
        return buffer;
    }

    void giveBack (ByteBuffer buffer)
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (free.size() < mostKept)
            free.push_back (std::move (buffer));
    }

private:
    std::mutex lock;
    std::vector<ByteBuffer> free;
    const size_t mostKept;
};

ZipArchiveWriter::ZipArchiveWriter (int level, int threadsBeforeWriting)
    : compressionLevel (level), pool (std::max (2, usableCoreCount()))
{
    // Sized from the pool, so made once it exists. With 8 threads 17 buffers are kept: 16 for the
    // pieces in flight and one more.
    turns = std::make_shared<DeflateTurns> (threadsBeforeWriting > 0 ? threadsBeforeWriting : pool.getNumThreads());
    // Enough for every piece in flight while the archive is written.
    buffers = std::make_shared<PieceBuffers> (static_cast<size_t> (pool.getNumThreads()) * 2 + 1);
}

ZipArchiveWriter::~ZipArchiveWriter()
{
    // Pieces waiting for a turn give up, so that the pool's threads are free to end.
    turns->abandon();
}

void ZipArchiveWriter::addFile (const juce::File& file, const juce::String& storedName)
{
    FERRIN_ASSERT_ONE_THREAD (user);
    auto entry = std::make_unique<Entry>();
    entry->name = storedName.isEmpty() ? file.getFileName() : storedName;
    entry->time = file.getLastModificationTime();
    entry->file = file;
    // The size is fixed here and the pieces are cut from it: bytes appended later are not read,
    // and a file that shrinks fails with a short read.
    entry->size = file.getSize();
    add (std::move (entry), false);
}

void ZipArchiveWriter::addData (std::vector<uint8_t> data, const juce::String& storedName, juce::Time time, bool atTheFront)
{
    FERRIN_ASSERT_ONE_THREAD (user);
    auto entry = std::make_unique<Entry>();
    entry->name = storedName;
    entry->time = time;
    entry->size = static_cast<int64_t> (data.size());
    entry->data = std::move (data);
    add (std::move (entry), atTheFront);
}

void ZipArchiveWriter::add (std::unique_ptr<Entry> entry, bool atTheFront)
{
    // Rounds up, and an empty entry still gets one piece to end its deflate stream: 0 bytes give 1
    // piece, 1048576 give 1 and 1048577 give 2.
    entry->pieceCount = std::max<size_t> (1, (static_cast<size_t> (entry->size) + pieceBytes - 1) / pieceBytes);
    if (atTheFront)
    {
        jassert (frontEntry == nullptr);
        frontEntry = std::move (entry);
        // dispatchAhead() looks only in entries, so the front entry's pieces are all dispatched
        // here, past maxPiecesAhead if need be. They count in piecesAhead and so hold later
        // entries back.
        while (frontEntry->dispatched < frontEntry->pieceCount)
            dispatchNextPiece (*frontEntry);
    }
    else
    {
        entries.push_back (std::move (entry));
    }
    dispatchAhead (maxPiecesAhead);
}

void ZipArchiveWriter::dispatchNextPiece (Entry& entry)
{
    const auto index = entry.dispatched++;
    const bool last = entry.dispatched == entry.pieceCount;
    // Shared because inTurn is copied into the job, and a promise cannot be copied.
    auto promise = std::make_shared<std::promise<DeflatedPiece>>();
    // The future's position is the piece's index, so writeTo() can take pieces in order whatever
    // order the pool finishes them in.
    entry.pieces.push_back (promise->get_future());
    ++piecesAhead;

    // A piece not wanted any more (the writer has gone) is left undone; nobody waits for it.
    const auto inTurn = [turns = turns, buffers = buffers, promise] (auto&& deflate) {
        if (! turns->take())
            return;
        promise->set_value (deflate (buffers->take()));
        turns->giveBack();
    };
    if (entry.file != juce::File())
    {
        pool.addJob ([inTurn, file = entry.file, size = entry.size, index, level = compressionLevel, last] {
            inTurn ([&] (ByteBuffer buffer) { return deflateFilePiece (file, size, index, level, last, std::move (buffer)); });
        });
        return;
    }
    // The entry's bytes stay where they are until the pool, which goes first, has ended.
    const auto start = index * pieceBytes;
    const auto size = std::min (entry.data.size(), start + pieceBytes) - start;
    pool.addJob ([inTurn, data = entry.data.data() + start, size, level = compressionLevel, last] {
        inTurn ([&] (ByteBuffer buffer) { return deflatePiece (data, size, level, last, std::move (buffer)); });
    });
}

// Only writeTo() lowers piecesAhead, so until then entries added after 64 pieces are out just
// queue. The index moves forward only, which spares scanning finished entries again.
void ZipArchiveWriter::dispatchAhead (size_t limit)
{
    while (piecesAhead < limit && firstWithUndispatchedPieces < entries.size())
    {
        auto& entry = *entries[firstWithUndispatchedPieces];
        if (entry.dispatched < entry.pieceCount)
            dispatchNextPiece (entry);
        else
            ++firstWithUndispatchedPieces;
    }
}

// The 26 bytes that a local header and a directory record share. For the directory the entry's
// checksum and sizes must be final.
void ZipArchiveWriter::writeFields (juce::OutputStream& target, const Entry& entry) const
{
    target.writeShort (10);                           // version needed
    target.writeShort (static_cast<short> (1 << 11)); // the name is UTF-8
    target.writeShort (8);                            // deflated
    target.writeShort (static_cast<short> (dosTime (entry.time)));
    target.writeShort (static_cast<short> (dosDate (entry.time)));
    target.writeInt (static_cast<int> (entry.crc));
    target.writeInt (static_cast<int> (static_cast<uint32_t> (entry.compressedSize)));
    target.writeInt (static_cast<int> (static_cast<uint32_t> (entry.uncompressedSize)));
    target.writeShort (static_cast<short> (entry.name.getNumBytesAsUTF8()));
    target.writeShort (0); // extra field length
}

// 30 bytes and the name, the same length each time for one entry, so the second writing covers the
// first exactly.
bool ZipArchiveWriter::writeLocalHeader (juce::OutputStream& target, const Entry& entry) const
{
    target.writeInt (0x04034b50);
    writeFields (target, entry);
    return target.write (entry.name.toRawUTF8(), entry.name.getNumBytesAsUTF8());
}

// Uses up the futures and adds to the checksums and sizes in the entries, so it can run once per
// writer.
juce::Result ZipArchiveWriter::writeTo (juce::OutputStream& target)
{
    FERRIN_ASSERT_ONE_THREAD (user);
    turns->setLimit (pool.getNumThreads());
    const auto start = target.getPosition();
    // Enough pieces in flight to keep every thread busy while the oldest is written.
    const auto inFlight = static_cast<size_t> (pool.getNumThreads()) * 2;
    const auto notWritten = juce::Result::fail ("The archive could not be written");
    const auto tooLarge = [] (const Entry& entry) {
        return juce::Result::fail ("The archive would pass 4 GB at " + entry.name.quoted() + ", more than an archive can hold");
    };
    const auto source = [] (const Entry& entry) { return (entry.file != juce::File() ? entry.file.getFullPathName() : entry.name).quoted(); };

    std::vector<Entry*> inOrder;
    if (frontEntry != nullptr)
        inOrder.push_back (frontEntry.get());
    for (auto& entry : entries)
        inOrder.push_back (entry.get());

    for (auto* entryPointer : inOrder)
    {
        auto& entry = *entryPointer;
        // Sizes and checksum are filled in once the data is written.
        entry.headerOffset = target.getPosition() - start;
        if (entry.headerOffset > maxArchiveBytes)
            return tooLarge (entry);
        if (! writeLocalHeader (target, entry))
            return notWritten;

        for (size_t index = 0; index < entry.pieceCount; ++index)
        {
            dispatchAhead (inFlight);
            // The future must exist before it is waited for, even if pieces already ahead kept
            // dispatchAhead() from reaching this one.
            if (index >= entry.dispatched)
                dispatchNextPiece (entry);
            auto piece = entry.pieces[index].get();
            entry.pieces[index] = {};
            --piecesAhead;
            if (! piece.ok)
                return juce::Result::fail ("Could not read " + source (entry));
            if (! writeContinuing (target, piece.bytes.data(), piece.bytes.size()))
                return notWritten;
            // Joins the checksums without rereading the data, for which it needs the second part's
            // length. The first piece joins with 0, the checksum of nothing.
            entry.crc = static_cast<uint32_t> (crc32_combine (entry.crc, piece.crc, static_cast<z_off_t> (piece.inputSize)));
            entry.uncompressedSize += static_cast<int64_t> (piece.inputSize);
            entry.compressedSize += static_cast<int64_t> (piece.bytes.size());
            buffers->giveBack (std::move (piece.bytes));
            // Tested after each piece, so an entry that is too large stops at the piece that
            // passes 4294967294 bytes.
            if (target.getPosition() - start > maxArchiveBytes)
                return tooLarge (entry);
        }
        if (entry.uncompressedSize != entry.size)
            return juce::Result::fail (source (entry) + " changed while it was archived");

        // Goes back to fill in the checksum and sizes, then returns to the end, where the next
        // header belongs.
        const auto end = target.getPosition();
        if (! target.setPosition (start + entry.headerOffset) || ! writeLocalHeader (target, entry) || ! target.setPosition (end))
            return notWritten;
    }

    const auto directoryStart = target.getPosition();
    for (const auto* entry : inOrder)
    {
        target.writeInt (0x02014b50);
        target.writeShort (0x0014); // made by
        writeFields (target, *entry);
        target.writeShort (0); // comment length
        target.writeShort (0); // disk
        target.writeShort (0); // internal attributes
        target.writeInt (0);   // external attributes
        target.writeInt (static_cast<int> (static_cast<uint32_t> (entry->headerOffset)));
        target.write (entry->name.toRawUTF8(), entry->name.getNumBytesAsUTF8());
    }
    const auto directoryEnd = target.getPosition();

    // Readers find this closing record from the archive's end; it gives the directory's length and
    // offset.
    target.writeInt (0x06054b50);
    target.writeShort (0);
    target.writeShort (0);
    target.writeShort (static_cast<short> (inOrder.size()));
    target.writeShort (static_cast<short> (inOrder.size()));
    target.writeInt (static_cast<int> (directoryEnd - directoryStart));
    target.writeInt (static_cast<int> (directoryStart - start));
    return target.writeShort (0) ? juce::Result::ok() : notWritten;
}
