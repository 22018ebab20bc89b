#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/thread_checks.h"
#include "jobs/patient_thread_pool.h"

// Writes a zip archive of deflated entries with the layout of juce::ZipFile::Builder (each local
// header with its UTF-8 name followed by the data, then the central directory), but deflates the
// entries in pieces on several threads, from the moment each entry is added: a backup archive
// deflated on one thread at the end took about as long as reading its content from a device.
// Each piece but an entry's last ends on a byte boundary without ending the stream, so that the
// pieces together are one ordinary deflate stream, read by any zip reader.
//
// At most maxPiecesAhead pieces are deflated ahead of writeTo (their output waits in memory);
// the rest is deflated while the archive is written. Until writeTo, at most `threadsBeforeWriting`
// pieces are deflated at once, so that a caller still gathering entries (reading them from a
// device) keeps the rest of the cores. Sizes and offsets are 32-bit with no zip64 form, as with the
// framework's writer: the caller refuses what does not fit. Used on one thread; a file added must
// keep its content until writeTo has returned or the writer has gone.
//
// The deflating threads run at the priority of the thread that makes the writer: ten steps nicer,
// they got little of a core while anything else wanted one, and the archive's tail waited for them.
class ZipArchiveWriter
{
public:
    // `threadsBeforeWriting` 0: every thread from the start.
    explicit ZipArchiveWriter (int compressionLevel, int threadsBeforeWriting = 0);
    // Waits for the pieces being deflated; those not begun are dropped.
    ~ZipArchiveWriter();

    // Entries are written in the order they are added, except one added at the front. An empty
    // stored name is the file's name.
    void addFile (const juce::File& file, const juce::String& storedName);
    void addData (std::vector<uint8_t> data, const juce::String& storedName, juce::Time time, bool atTheFront = false);

    // Fails when a source could not be read, the target not written, or the archive would reach
    // maxArchiveBytes (at the first entry that does not fit, before the rest is deflated); the
    // target then holds no usable archive. The target must allow setPosition (a file): each local
    // header is completed once its entry's data is written.
    [[nodiscard]] juce::Result writeTo (juce::OutputStream& target);

    // Sizes and offsets are 32-bit, and all ones means zip64 to readers.
    static constexpr int64_t maxArchiveBytes = 0xFFFFFFFFll - 1;
    static constexpr size_t pieceBytes = 1 << 20;
    static constexpr size_t maxPiecesAhead = 64;

    // Bytes whose new elements are left as they are: a deflate buffer is written before it is read,
    // and zeroing a megabyte for every piece took an eighth of the deflating threads' time.
    template <typename T>
    struct UninitialisedAllocator : std::allocator<T>
    {
        template <typename U>
        struct rebind
        {
            using other = UninitialisedAllocator<U>;
        };
        using std::allocator<T>::allocator;
        template <typename U>
        void construct (U* p) noexcept
        {
            ::new (static_cast<void*> (p)) U;
        }
        template <typename U, typename... Args>
        void construct (U* p, Args&&... args)
        {
            ::new (static_cast<void*> (p)) U (std::forward<Args> (args)...);
        }
    };
    using ByteBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

    // Deflated pieces' buffers, handed back once written: a fresh megabyte for every piece cost
    // its page faults again.
    class PieceBuffers;

    struct DeflatedPiece
    {
        ByteBuffer bytes;
        uint32_t crc = 0;
        size_t inputSize = 0;
        bool ok = false;
    };

private:
    struct Entry
    {
        juce::String name;
        juce::Time time;
        juce::File file;           // the content, or
        std::vector<uint8_t> data; // this
        int64_t size = 0;
        size_t pieceCount = 1;
        size_t dispatched = 0;
        std::vector<std::future<DeflatedPiece>> pieces;
        uint32_t crc = 0;
        int64_t compressedSize = 0, uncompressedSize = 0, headerOffset = 0;
    };

    void add (std::unique_ptr<Entry> entry, bool atTheFront);
    void dispatchNextPiece (Entry& entry);
    // Starts pieces in archive order while fewer than `limit` wait to be written.
    void dispatchAhead (size_t limit);
    [[nodiscard]] bool writeLocalHeader (juce::OutputStream& target, const Entry& entry) const;
    void writeFields (juce::OutputStream& target, const Entry& entry) const;

    // How many pieces may be deflated at once; a piece waits there for its turn.
    class DeflateTurns;

    const int compressionLevel;
    std::shared_ptr<DeflateTurns> turns;
    std::shared_ptr<PieceBuffers> buffers;
    std::unique_ptr<Entry> frontEntry; // deflated as soon as it is added
    std::vector<std::unique_ptr<Entry>> entries;
    size_t firstWithUndispatchedPieces = 0;
    size_t piecesAhead = 0; // dispatched and not yet written
    ferrin::threads::OneThread user;
    // Declared last: it goes first, so that no piece runs once the entries have gone.
    PatientThreadPool pool;
};
