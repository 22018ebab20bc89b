// Sending a 32 MiB .syx file into a null sink (read, split, send) and splitting the same bytes in
// memory, beside scanning them for F7 with memchr.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "jobs/sysex_splitter.h"
#include "pages/legacy_sysex/send_sysex_thread.h"

namespace
{
// Must stay a multiple of messageBytes (131072 messages here), or makeFile() would write the last
// F7 beyond the end of the vector.
constexpr size_t fileBytes = 32 * 1024 * 1024;
constexpr size_t messageBytes = 256;

std::vector<uint8_t> makeFile()
{
    std::vector<uint8_t> bytes (fileBytes);
    // Masked to seven bits so that the filler never contains F0 or F7; the only such bytes are the
    // message ends set below, at 0 and 255, 256 and 511, and so on.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> ((i * 2654435761u >> 13) & 0x7f);
    for (size_t i = 0; i < bytes.size(); i += messageBytes)
    {
        bytes[i] = 0xF0;
        bytes[i + messageBytes - 1] = 0xF7;
    }
    return bytes;
}

// Adds up the lengths in the caller's variable, which must outlive the sink: sendAsync takes
// ownership of its sink, so a total kept inside would be out of the caller's reach.
class NullSink : public SyxSenderIfc
{
public:
    explicit NullSink (size_t& total) : sent (total) {}
    void send (const uint8_t*, int length) override { sent += static_cast<size_t> (length); }

private:
    size_t& sent;
};

void BM_MemchrForF7 (benchmark::State& state)
{
    const auto bytes = makeFile();
    for (auto _ : state)
    {
        size_t found = 0;
        const auto* p = bytes.data();
        const auto* const end = bytes.data() + bytes.size();
        while ((p = static_cast<const uint8_t*> (std::memchr (p, 0xF7, static_cast<size_t> (end - p)))) != nullptr)
        {
            ++found;
            // Steps past the F7 just found, or memchr would return it forever. After the file's
            // last byte the remaining length is 0 and memchr gives null, which ends the loop.
            ++p;
        }
        benchmark::DoNotOptimize (found);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * fileBytes));
}

void BM_SplitIntoNullSink (benchmark::State& state)
{
    const auto bytes = makeFile();
    size_t sent = 0;
    NullSink sink (sent);
    for (auto _ : state)
    {
        // A new splitter for each pass, since next() has run to the end of the bytes in the one
        // before.
        SysexSplitter splitter (bytes.data(), bytes.size());
        while (auto message = splitter.next())
            sink.send (bytes.data() + message->offset, static_cast<int> (message->size));
        benchmark::DoNotOptimize (sent);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * fileBytes));
}

// The file read alone, as the sender reads it.
void BM_ReadFile (benchmark::State& state)
{
    const auto bytes = makeFile();
    const auto file = juce::File::createTempFile (".syx");
    file.replaceWithData (bytes.data(), bytes.size());
    for (auto _ : state)
    {
        // Opening the file and allocating the block are timed along with the read.
        juce::FileInputStream stream (file);
        juce::MemoryBlock data (static_cast<size_t> (stream.getTotalLength()));
        benchmark::DoNotOptimize (stream.read (data.getData(), static_cast<int> (data.getSize())));
    }
    file.deleteFile();
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * fileBytes));
}

void BM_SendFileIntoNullSink (benchmark::State& state)
{
    const auto bytes = makeFile();
    const auto file = juce::File::createTempFile (".syx");
    file.replaceWithData (bytes.data(), bytes.size());
    SendSysexThread sender;
    size_t sent = 0;
    for (auto _ : state)
    {
        // Fresh for each send, so done starts false; the callback refers to these locals, so the
        // iteration must not end before it has run.
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        sender.sendAsync (
            std::make_unique<NullSink> (sent), file.getFullPathName().toStdString(), [&] (bool) {
                // Notifying with the mutex held keeps the waiter inside wait() until the callback
                // lets go, so the condition variable still exists when it is notified.
                const std::lock_guard lock (mutex);
                done = true;
                finished.notify_all();
            },
            false);
        std::unique_lock lock (mutex);
        // The predicate covers a callback that ran before the wait began, as well as spurious
        // wake-ups.
        finished.wait (lock, [&] { return done; });
    }
    file.deleteFile();
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * fileBytes));
}
} // namespace

BENCHMARK (BM_MemchrForF7)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SplitIntoNullSink)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadFile)->Unit (benchmark::kMillisecond);
// Real time, because the benchmark's thread sleeps in wait() and its own CPU time would miss work
// done on another thread.
BENCHMARK (BM_SendFileIntoNullSink)->Unit (benchmark::kMillisecond)->UseRealTime();
