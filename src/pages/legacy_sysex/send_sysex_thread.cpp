/*
 * Runs one file send at a time on an async task: sendAsync stores the sink, path and pacing, then
 * run calls sendFile, releases the sink and reports the result. The atomics progress, cancel and
 * sending are the state shared with other threads while the task runs. The other members are
 * written only before the task starts or after it has been waited for.
 */
#include "pages/legacy_sysex/send_sysex_thread.h"

#include <thread>

#include "base/log.h"
#include "jobs/job_input_file.h"
#include "jobs/sysex_splitter.h"

SendSysexThread::SendSysexThread()
    : sleep ([] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); })
{
}

SendSysexThread::~SendSysexThread()
{
    // The task uses this object's members, so it must end before they go. A pacing sleep already
    // begun is not cut short.
    cancel = true;
    if (task.valid())
        task.wait();
    task = {};
    sink.reset();
}

double SendSysexThread::pacingMs (int64_t messageLength)
{
    // 31250 baud at ten bits per byte carries 3125 bytes a second, so 3125 bytes give 1001 ms. The
    // extra millisecond also covers the fraction lost when sendFile casts to int: 10 bytes give
    // 4.2, slept as 4, against 3.2 on the wire.
    const auto length = static_cast<double> (static_cast<float> (messageLength));
    return length / 3125.0 * 1000.0 + 1.0;
}

void SendSysexThread::sendAsync (std::unique_ptr<SyxSenderIfc> sender, const std::string& filePath, Completion onDone,
                                 bool pacing)
{
    if (sender == nullptr)
        return;

    // A previous task still holds the old sink until it ends.
    if (task.valid())
        task.wait();

    sink = std::move (sender);
    path = juce::String::fromUTF8 (filePath.c_str());
    cancel = false;
    legacyPacing = pacing;
    // Set before the task is launched, so a caller that polls right after this returns already
    // sees the send as running.
    sending = true;
    task = std::async (std::launch::async, [this, done = std::move (onDone)] { run (done); });
}

void SendSysexThread::run (Completion onDone)
{
    sending = true;
    progress = 0.0;
    const auto wholeFileSent = sendFile();
    // Released before the completion runs, so the completion finds the sink already destroyed. The
    // completion must not call sendAsync, which would wait for the very task it runs on.
    sink.reset();
    if (onDone)
        onDone (wholeFileSent);
    sending = false;
}

bool SendSysexThread::sendFile()
{
    // Only a regular file is opened, without blocking: a FIFO named ".syx" held this task for good,
    // and the page's close with it.
    const juce::File file (path);
    if (whyInputFileIsRefused (file).isNotEmpty())
    {
        ferrin::log::error ("Failed to open file: {}", file.getFileName());
        return false;
    }
    std::vector<uint8_t> data;
    if (const auto read = readInputFile (file, maxFileBytes, data, [this] { return cancel.load(); }); read.failed())
    {
        ferrin::log::error ("Refused to send {}: {}", file.getFileName(), read.getErrorMessage());
        return false;
    }

    const auto* bytes = data.data();
    const auto total = static_cast<int64_t> (data.size());
    SysexSplitter splitter (bytes, data.size());
    while (auto message = splitter.next())
    {
        // Checked only between messages, so none is cut in half; a cancel during the wait after
        // the last message still ends in true.
        if (cancel)
            return false;

        sink->send (bytes + message->offset, static_cast<int> (message->size));
        // Index of the message's last byte, so progress stays just below 1: a message ending a
        // 100-byte file gives 0.99.
        const auto last = static_cast<int64_t> (message->offset + message->size) - 1;
        progress = static_cast<double> (last) / static_cast<double> (total);

        if (legacyPacing)
        {
            const auto ms = pacingMs (static_cast<int64_t> (message->size));
            ferrin::log::info ("Waiting for: {} milliseconds in legacy sysex send.", ms);
            sleep (static_cast<int> (ms));
        }
    }
    return true;
}
