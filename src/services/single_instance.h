#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include <juce_events/juce_events.h>

// One running instance per user. The first launch holds a lock file and listens on a local socket,
// both in a folder private to the user; a later launch finds the lock taken and hands its command
// line over that socket instead of starting. The kernel drops the lock of a process that died, and
// the socket file it left is replaced, so a killed instance never blocks the next launch. A hand-over
// counts only once the running instance's message thread has the command line; one that no instance
// takes (it is closing) sends the launch back to the lock.
namespace SingleInstance
{
// The user's private folder for the lock and the socket, the first of these that can be used
// (UsableFolder): "Ferrin" in $XDG_RUNTIME_DIR, "Ferrin/instance" in the user's cache folder, and
// "ferrin-<uid>" in the system's temporary folder (unless someone else made that first: anyone may
// create folders there). Each one passed over is named in a warning, with the one taken. An empty
// juce::File when none can be used, and then whyNone (when given) says why of each.
juce::File defaultFolder (juce::String* whyNone = nullptr);
// The same choice with the places given (a null runtime folder means unset).
juce::File chooseFolder (const char* runtimeFolder, const juce::File& temporaryFolder, const juce::File& cacheFolder,
                         juce::String* whyNone = nullptr);

// Creates the folder with mode 0700, or accepts an existing one only when it is a real folder (no
// symbolic link) owned by this user that nobody else may enter. False, with the reason, otherwise.
[[nodiscard]] bool preparePrivateFolder (const juce::File& folder, juce::String& error);

// An advisory lock (flock) on a file in the folder, held until destruction or the end of the process.
class Lock
{
public:
    explicit Lock (const juce::File& lockFile);
    // A lock on an existing folder itself, which needs no right to write there; null when the folder
    // cannot be opened.
    static std::unique_ptr<Lock> onFolder (const juce::File& folder);
    ~Lock();
    bool isHeld() const { return fd >= 0; }

private:
    Lock() = default;
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (Lock)
};

// Listens on the socket, accepts connections of this user only, reads one bounded message from each
// and passes its text to the callback on the message thread, acknowledging it once the callback has
// run. Removes the socket file and stops on destruction; a hand-over it has not passed on by then
// gets no acknowledgement. Its thread sleeps until a launch connects or the server is destroyed.
class Server : private juce::Thread
{
public:
    // The callback runs on the message thread while this server exists. It may destroy the server
    // (its instance is closing after all): the hand-over then gets no acknowledgement.
    Server (const juce::File& socketFile, std::function<void (const juce::String&)> onCommandLine);
    ~Server() override;

    bool isListening() const { return listenFd >= 0; }
    // Connections refused because they came from another user, sent no valid message, or no longer
    // waited for the answer.
    int refusedCount() const { return refused.load(); }

private:
    void run() override;
    void serve (int connection);
    // Runs the callback on the message thread and waits until it has; false when that did not happen
    // (the server is going, or the message loop has stopped).
    [[nodiscard]] bool passToMessageThread (const juce::String& commandLine);

    const juce::File socketFile;
    std::function<void (const juce::String&)> onCommandLine;
    int listenFd = -1;
    // Readable once the server is being destroyed: ends every wait of the thread.
    int stopFd = -1;
    std::atomic<int> refused { 0 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

enum class HandOverResult
{
    delivered, // an instance of this user took the command line
    refused,   // it answered that it cannot take it
    tooLong,   // longer than a hand-over may be; nothing was sent
    unanswered // no instance took it within the time
};

// Sends the command line (bytes as they are) to the instance listening on the socket, waiting up
// to timeoutMs for it to accept (it may still be starting) and answer.
HandOverResult sendToRunningInstance (const juce::File& socketFile, std::string_view commandLine, int timeoutMs = 5000);

// What a launch does: be the first (keep the lock and the server) or hand over and end.
class Claim
{
public:
    enum class Outcome
    {
        first,      // this launch runs; later launches reach onCommandLine (unless problem() says not)
        handedOver, // another instance of this user runs and has the command line now
        notTaken,   // another instance runs but did not take the command line: this launch must end
        unguarded   // no lock could be taken at all: this launch runs on its own
    };

    // handOverTimeoutMs: how long a later launch keeps trying, handing over to the running instance
    // or taking the lock once that instance has let it go.
    // Without a usable folder (an empty one included) no launch can reach another, but two must still
    // not run on one settings file: the lock is then taken on lastResortFolder itself (the home folder
    // when empty), and a launch that finds it taken does not run.
    Claim (const juce::File& folder, std::string_view commandLine, std::function<void (const juce::String&)> onCommandLine,
           int handOverTimeoutMs = 5000, const juce::File& lastResortFolder = {});

    Outcome outcome() const { return result; }
    const juce::String& problem() const { return reason; }

    // For an instance that is closing: takes no more hand-overs (and removes the socket file), so a
    // launch from now on takes the lock once this instance lets it go.
    void stopListening() { server.reset(); }
    bool isListening() const { return server != nullptr; }

private:
    Outcome result = Outcome::unguarded;
    juce::String reason;
    std::unique_ptr<Lock> lock;
    std::unique_ptr<Server> server;
};
} // namespace SingleInstance
