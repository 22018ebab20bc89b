/*
 * Runs SendSysexThread on small files and checks which messages reach the sink, how long it would
 * wait after each, the progress it leaves and what it reports at the end. The sender owns its sink
 * and destroys it, so the sink writes into a shared Recording that outlives it. The sending thread
 * and the test meet through that Recording's mutex and through atomics. The sleep function is
 * replaced before a send starts, so pacing is noted, or held up on purpose, instead of really
 * waited for.
 */
#include "pages/legacy_sysex/send_sysex_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/stuck_fifo_reader.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using ferrin::testing::waitUntil;

// Keeps what the sender sent; optionally holds every send until released.
struct Recording
{
    // Guards messages and hold; sinkDestroyed is atomic because the sink's destructor sets it
    // without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> messages;
    bool hold = false;
    std::atomic<bool> sinkDestroyed { false };

    // Returns a copy made under the lock, so a test can compare it while a send is still going on.
    std::vector<Bytes> sent()
    {
        const std::lock_guard lock (mutex);
        return messages;
    }

    void release()
    {
        const std::lock_guard lock (mutex);
        hold = false;
        changed.notify_all();
    }
};

class RecordingSink : public SyxSenderIfc
{
public:
    explicit RecordingSink (std::shared_ptr<Recording> r) : recording (std::move (r)) {}
    ~RecordingSink() override { recording->sinkDestroyed = true; }

    // Records the message before it blocks, so a test can see that the send has begun while it is
    // still held. Waiting gives the mutex up, which lets sent() and release() in; with hold false
    // it returns at once.
    void send (const uint8_t* data, int length) override
    {
        std::unique_lock lock (recording->mutex);
        recording->messages.emplace_back (data, data + length);
        recording->changed.notify_all();
        recording->changed.wait (lock, [this] { return ! recording->hold; });
    }

private:
    std::shared_ptr<Recording> recording;
};

// The length includes both end bytes: message (8) is F0, six fill bytes and F7. It must be at
// least 2, and the fill must be neither F0 nor F7, or the message would no longer be a single one.
Bytes message (size_t length, uint8_t fill = 0x11)
{
    Bytes bytes (length, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

class SendSysexThreadTest : public ::testing::Test
{
protected:
    juce::File write (const Bytes& bytes)
    {
        const auto file = folder.getChildFile ("os.syx");
        // replaceWithData deletes the file for no bytes.
        file.deleteFile();
        // Leaves an existing file of zero bytes, so the empty case does not turn into the
        // missing-file case.
        file.create();
        if (! bytes.empty())
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Sends and waits for the completion; returns what it reported.
    bool sendAndWait (const juce::File& file, bool pacing)
    {
        // -1 means not reported yet, 0 not sent whole, 1 sent whole. The callback refers to this
        // local variable, so the wait below also keeps it alive until the report.
        std::atomic<int> result { -1 };
        sender->sendAsync (
            std::make_unique<RecordingSink> (recording), file.getFullPathName().toStdString(),
            [&result] (bool whole) { result = whole ? 1 : 0; }, pacing);
        // The report can arrive while sending is still set, so both are awaited before the next
        // send may start.
        EXPECT_TRUE (waitUntil ([&] { return result >= 0 && ! sender->sending; }));
        return result == 1;
    }

    ferrin::testing::ScopedLogCapture log;
    juce::TemporaryFile temporaryFolder;
    juce::File folder { temporaryFolder.getFile() };
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();
    // Has no lock: the sending thread adds to it, and the tests read it only after sendAndWait has
    // seen the send end.
    std::vector<int> sleeps;
    // Declared last and so destroyed first: its destructor waits for a running send, which may
    // still use the members above.
    std::unique_ptr<SendSysexThread> sender = std::make_unique<SendSysexThread>();

    void SetUp() override
    {
        folder.createDirectory();
        sender->sleep = [this] (int ms) { sleeps.push_back (ms); };
    }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (SendSysexThreadTest, PacesEachMessageLikeAMidiCable)
{
    const auto first = message (8);
    const auto second = message (1024);
    const auto file = write (join ({ first, second }));

    EXPECT_TRUE (sendAndWait (file, true));
    EXPECT_EQ (recording->sent(), (std::vector<Bytes> { first, second }));
    // The wait is 0.32 ms per byte plus 1 ms: 8 bytes give 3.56 and 1024 give 328.68, cut to whole
    // milliseconds for the sleep. The last message is followed by a wait too.
    EXPECT_EQ (sleeps, (std::vector<int> { 3, 328 }));
    EXPECT_TRUE (log.contains (spdlog::level::info, "Waiting for: 3.56 milliseconds in legacy sysex send."));
    EXPECT_TRUE (log.contains (spdlog::level::info, "Waiting for: 328.68 milliseconds in legacy sysex send."));
    // After the last message: the index of the last F7 over the size, just below 1.
    EXPECT_DOUBLE_EQ (sender->progress.load(), 1031.0 / 1032.0);
    EXPECT_TRUE (recording->sinkDestroyed);
}

TEST_F (SendSysexThreadTest, WithoutPacingItNeverWaits)
{
    EXPECT_TRUE (sendAndWait (write (join ({ message (8), message (9) })), false));
    EXPECT_EQ (recording->sent().size(), 2u);
    EXPECT_TRUE (sleeps.empty());
}

// Files that hold more than SysEx messages: only the whole F0 to F7 messages go out.
TEST_F (SendSysexThreadTest, SendsOnlyWholeSysexMessages)
{
    const auto a = message (6, 0x22);
    const auto b = message (5, 0x33);
    const std::string text = "OS image v1.2\r\n";
    const Bytes header (text.begin(), text.end());
    const Bytes crlf { 0x0D, 0x0A };

    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<Bytes> expected;
        double progress;
    };
    // Progress ends at the index of the last F7 over the file size. The text header has 15 bytes,
    // so the messages of 6 and 5 make 26 in all and the last F7 is at 25. For the unterminated F0
    // it is at 10 of 14.
    const Case cases[] = {
        { "text header", join ({ header, a, b }), { a, b }, 25.0 / 26.0 },
        { "CR/LF between messages", join ({ a, crlf, b, crlf }), { a, b }, 12.0 / 15.0 },
        { "stray F7", join ({ Bytes { 0xF7, 0x01 }, a, Bytes { 0xF7 }, b }), { a, b }, 13.0 / 14.0 },
        { "unterminated F0 at the end", join ({ a, b, Bytes { 0xF0, 0x01, 0x02 } }), { a, b }, 10.0 / 14.0 },
        { "trailing bytes", join ({ a, Bytes { 0x01, 0x02, 0x03 } }), { a }, 5.0 / 9.0 },
        { "no F7 at all", Bytes { 0xF0, 0x01, 0x02 }, {}, 0.0 },
        { "empty file", {}, {}, 0.0 },
    };

    for (const auto& c : cases)
    {
        // Safe without the lock only because sendAndWait has already seen the previous send end.
        recording->messages.clear();
        // A file without a single whole message still reports success; only the empty record shows
        // that nothing was sent.
        EXPECT_TRUE (sendAndWait (write (c.file), false)) << c.name;
        EXPECT_EQ (recording->sent(), c.expected) << c.name;
        // The case without an F7 follows one that ended at 5/9, so expecting 0 also shows that
        // each send starts its progress anew.
        EXPECT_DOUBLE_EQ (sender->progress.load(), c.progress) << c.name;
    }
}

TEST_F (SendSysexThreadTest, AnUnreadableFileSendsNothingAndStillCompletes)
{
    EXPECT_FALSE (sendAndWait (folder.getChildFile ("missing.syx"), false));
    EXPECT_TRUE (recording->sent().empty());
    // The sink is given up even when the file could not be opened.
    EXPECT_TRUE (recording->sinkDestroyed);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Failed to open file: missing.syx"));

    // A FIFO is never opened: the open waited for a writer, and the page's close for this task.
    ferrin::testing::StuckFifoReader fifo (folder.getChildFile ("pipe.syx"));
    ASSERT_TRUE (fifo.wasMade());
    EXPECT_FALSE (sendAndWait (folder.getChildFile ("pipe.syx"), false));
    EXPECT_FALSE (fifo.hadToRelease()) << "the task waited on the FIFO";
    EXPECT_TRUE (log.contains (spdlog::level::err, "Failed to open file: pipe.syx"));
}

TEST_F (SendSysexThreadTest, AFileBeyondTheCapIsRefusedUnread)
{
    const auto file = folder.getChildFile ("huge.syx");
    {
        // The block closes the stream, so the eight bytes are in the file before truncate sets its
        // length.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // A whole message at the front, so a sender that read the file despite its size would have
        // something to send.
        out.write (message (8).data(), 8);
    }
    // A sparse file: its size is beyond the cap without writing it.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), SendSysexThread::maxFileBytes + 1), 0);

    EXPECT_FALSE (sendAndWait (file, false));
    EXPECT_TRUE (recording->sent().empty());
    EXPECT_TRUE (log.sink().anyContaining ("Refused to send huge.syx"));
}

TEST_F (SendSysexThreadTest, WithoutASenderNothingStarts)
{
    bool called = false;
    sender->sendAsync (
        nullptr, write (message (8)).getFullPathName().toStdString(), [&called] (bool) { called = true; }, false);
    EXPECT_FALSE (sender->sending);
    // Without a sink the completion is not called either, so a caller must not wait for it.
    EXPECT_FALSE (called);
}

TEST_F (SendSysexThreadTest, CancelDuringAWaitStopsBeforeTheNextMessage)
{
    std::atomic<bool> waiting { false };
    std::atomic<bool> goOn { false };
    // Holds the sending thread in the wait after the first message until the test lets it go on.
    sender->sleep = [&] (int) {
        waiting = true;
        waitUntil ([&] { return goOn.load(); });
    };
    std::atomic<int> result { -1 };
    sender->sendAsync (
        std::make_unique<RecordingSink> (recording), write (join ({ message (8), message (8) })).getFullPathName().toStdString(),
        [&result] (bool whole) { result = whole ? 1 : 0; }, true);
    ASSERT_TRUE (waitUntil ([&] { return waiting.load(); }));
    // Has to come before goOn: the other way round, the thread could pass its check and send the
    // second message.
    sender->cancel = true;
    goOn = true;
    ASSERT_TRUE (waitUntil ([&] { return result >= 0; }));
    EXPECT_EQ (result, 0);
    EXPECT_EQ (recording->sent().size(), 1u);
}

TEST_F (SendSysexThreadTest, DestructionWhileSendingCancelsAndWaits)
{
    // Set without the lock, which is fine only because no send has started yet.
    recording->hold = true;
    std::atomic<bool> done { false };
    sender->sendAsync (
        std::make_unique<RecordingSink> (recording), write (join ({ message (8), message (8) })).getFullPathName().toStdString(),
        [&done] (bool) { done = true; }, false);
    ASSERT_TRUE (waitUntil ([&] { return recording->sent().size() == 1; }));
    // reset() clears the smart pointer first, so the other thread needs this plain one. The object
    // lives on meanwhile, as its destructor waits for the send that is still held.
    auto* const raw = sender.get();
    std::thread releaser ([this, raw] {
        // Releasing only once cancel is set makes sure that the second message meets the cancel.
        waitUntil ([raw] { return raw->cancel.load(); });
        recording->release();
    });
    sender.reset();
    releaser.join();
    EXPECT_TRUE (done);
    EXPECT_TRUE (recording->sinkDestroyed);
    EXPECT_EQ (recording->sent().size(), 1u);
}

TEST (SysexPacing, TakesThreeHundredTwentyMicrosecondsPerBytePlusAMillisecond)
{
    // A MIDI cable carries 31250 bits per second and 10 bits per byte, which is 0.32 ms per byte:
    // 3125 bytes take 1000 ms, plus 1.
    EXPECT_DOUBLE_EQ (SendSysexThread::pacingMs (3125), 1001.0);
    EXPECT_DOUBLE_EQ (SendSysexThread::pacingMs (0), 1.0);
}
} // namespace
