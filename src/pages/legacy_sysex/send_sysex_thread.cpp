#include "pages/legacy_sysex/send_sysex_thread.h"

#include <thread>

#include "jobs/sysex_splitter.h"
#include "services/log.h"

SendSysexThread::SendSysexThread()
    : sleep ([] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); })
{
}

SendSysexThread::~SendSysexThread()
{
    cancel = true;
    if (task.valid())
        task.wait();
    task = {};
    sink.reset();
}

double SendSysexThread::pacingMs (int64_t messageLength)
{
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
    sending = true;
    task = std::async (std::launch::async, [this, done = std::move (onDone)] { run (done); });
}

void SendSysexThread::run (Completion onDone)
{
    sending = true;
    progress = 0.0;
    const auto wholeFileSent = sendFile();
    sink.reset();
    if (onDone)
        onDone (wholeFileSent);
    sending = false;
}

bool SendSysexThread::sendFile()
{
    const juce::File file (path);
    juce::FileInputStream stream (file);
    if (! stream.openedOk() || file.isDirectory())
    {
        ferrin::log::error ("Failed to open file: {}", file.getFileName());
        return false;
    }

    const auto size = stream.getTotalLength();
    if (size > maxFileBytes)
    {
        ferrin::log::error ("Refused to send {}: {} bytes is more than a SysEx file holds ({} at most)", file.getFileName(), size,
                            maxFileBytes);
        return false;
    }

    // One read into a block of the file's size: no growing copies of a large file.
    juce::MemoryBlock data (static_cast<size_t> (std::max<int64_t> (size, 0)));
    if (size > 0 && stream.read (data.getData(), static_cast<int> (size)) != static_cast<int> (size))
    {
        ferrin::log::error ("Failed to read file: {}", file.getFileName());
        return false;
    }

    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto total = static_cast<int64_t> (data.getSize());
    SysexSplitter splitter (bytes, data.getSize());
    while (auto message = splitter.next())
    {
        if (cancel)
            return false;

        sink->send (bytes + message->offset, static_cast<int> (message->size));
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
