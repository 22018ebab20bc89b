#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "base/limits.h"
#include "pages/legacy_sysex/syx_sender.h"

// Sends a .syx file message by message to a sink on a task of its own, with progress, cancel and a
// completion. Only SysEx messages go out: the bytes from an F0 through the next F7; text, line ends
// and stray bytes between them are skipped, so they never reach a device as other MIDI messages.
// Legacy pacing waits after each message as long as a 31250 baud MIDI DIN link needs for it.
class SendSysexThread
{
public:
    // Far above any OS image; a larger file is refused rather than read whole.
    static constexpr int64_t maxFileBytes = ferrin::limits::sysexFileBytes;

    // Called on the task's thread when the send ends; true when every message of the file went out
    // (false for a file that could not be read and for a cancelled send).
    using Completion = std::function<void (bool wholeFileSent)>;

    SendSysexThread();
    // Cancels a send in progress and waits for it.
    ~SendSysexThread();

    // Does nothing without a sender (the completion is then not called either). Otherwise takes it
    // over and starts the task; a caller starts one send at a time (see isSending).
    void sendAsync (std::unique_ptr<SyxSenderIfc> sender, const std::string& path, Completion onDone, bool legacyPacing);

    // The wait after a message of this many bytes under legacy pacing, in milliseconds.
    static double pacingMs (int64_t messageLength);

    std::atomic<double> progress { 0.0 };
    std::atomic<bool> cancel { false };
    std::atomic<bool> sending { false };

    // Sleeps the pacing waits; tests put a recorder here.
    std::function<void (int milliseconds)> sleep;

private:
    void run (Completion onDone);
    [[nodiscard]] bool sendFile();

    juce::String path;
    std::unique_ptr<SyxSenderIfc> sink;
    std::future<void> task;
    bool legacyPacing = false;

    JUCE_DECLARE_NON_COPYABLE (SendSysexThread)
};
