#include "services/single_instance.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/log.h"
#include "base/thread_checks.h"
#include "services/environment_folders.h"
#include "services/instance_hand_over.h"

namespace SingleInstance
{
namespace
{
// A peer gets this long to send its message once connected.
constexpr int messageDeadlineMs = 2000;
// How long a launch waits before asking the lock and the socket again.
constexpr int retryPauseMs = 20;
constexpr uint8_t acknowledgement = 1;
constexpr uint8_t refusal = 2;
// The instance has the message and asks whether the launch still waits for it.
constexpr uint8_t ready = 3;
// The launch still waits: from now on the message is the instance's to take.
constexpr uint8_t go = 4;

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size());
    return true;
}

bool peerIsThisUser (int fd)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    if (getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof (credentials))
        return false;
    return credentials.uid == geteuid();
}

// Waits for the descriptor to become ready, at most until the deadline (none when negative) and
// never past the moment stopFd (when given) becomes readable. False on time-out, stop or error.
bool waitFor (int fd, short events, juce::uint32 deadline, int stopFd = -1, bool endless = false)
{
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (! endless && now >= deadline)
            return false;
        pollfd entries[] { { fd, events, 0 }, { stopFd, POLLIN, 0 } };
        const auto result = poll (entries, stopFd >= 0 ? 2 : 1, endless ? -1 : static_cast<int> (deadline - now));
        if (result < 0 && errno != EINTR)
            return false;
        if (result <= 0)
            continue;
        if (stopFd >= 0 && entries[1].revents != 0)
            return false;
        return (entries[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool readExactly (int fd, uint8_t* buffer, size_t size, juce::uint32 deadline, int stopFd = -1, bool endless = false)
{
    size_t done = 0;
    while (done < size)
    {
        if (! waitFor (fd, POLLIN, deadline, stopFd, endless))
            return false;
        const auto got = ::read (fd, buffer + done, size - done);
        if (got == 0)
            return false;
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += static_cast<size_t> (got);
    }
    return true;
}

bool writeAll (int fd, const uint8_t* data, size_t size, juce::uint32 deadline, int stopFd = -1)
{
    size_t done = 0;
    while (done < size)
    {
        if (! waitFor (fd, POLLOUT, deadline, stopFd))
            return false;
        const auto sent = ::send (fd, data + done, size - done, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += static_cast<size_t> (sent);
    }
    return true;
}

enum class Attempt
{
    delivered,
    refused,
    nobodyTookIt // no instance listens, or the one that does closed without taking the message
};

// One connection to the running instance: the message, then its answer, within the deadline.
Attempt handOverOnce (const sockaddr_un& address, const std::vector<uint8_t>& message, juce::uint32 deadline)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Attempt::nobodyTookIt;
    uint8_t answer = 0;
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        if (! (peerIsThisUser (fd) && writeAll (fd, message.data(), message.size(), deadline) && readExactly (fd, &answer, 1, deadline)))
            answer = 0;
    // An instance that could not answer in time (stopped, or slower to start than this launch waits)
    // may still read the message later: it takes it only once this launch confirms, and a launch that
    // has given up has closed the connection. Once confirmed, the launch waits for the instance's word
    // for as long as the instance is there, so that what the launch says is what the instance does.
    if (answer == ready)
        if (! (writeAll (fd, &go, 1, juce::Time::getMillisecondCounter() + messageDeadlineMs) && readExactly (fd, &answer, 1, 0, -1, true)))
            answer = 0;
    ::close (fd);
    return answer == acknowledgement ? Attempt::delivered : answer == refusal ? Attempt::refused
                                                                              : Attempt::nobodyTookIt;
}

// What the server thread and the message thread share for one hand-over.
struct Delivery
{
    Delivery() : doneFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Delivery()
    {
        if (doneFd >= 0)
            ::close (doneFd);
    }
    void finish (bool wasTaken)
    {
        taken = wasTaken;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (doneFd, &one, sizeof (one));
    }

    const int doneFd;
    std::atomic<bool> taken { false };
    JUCE_DECLARE_NON_COPYABLE (Delivery)
};

} // namespace

juce::File defaultFolder (juce::String* whyNone)
{
    return chooseFolder (std::getenv ("XDG_RUNTIME_DIR"), juce::File ("/tmp"), EnvironmentFolders::userCacheFolder(), whyNone);
}

juce::File chooseFolder (const char* runtimeFolder, const juce::File& temporaryFolder, const juce::File& cacheFolder,
                         juce::String* whyNone)
{
    struct Candidate
    {
        juce::File folder;
        // Why the place that holds it cannot be used, checked before anything is made there.
        std::function<juce::String()> placeProblem;
    };
    std::vector<Candidate> candidates;
    // A value JUCE would read as another path counts as unset (EnvironmentFolders::settle says so).
    // The runtime folder is the system's to make, at login: one that is gone is not made again.
    if (const auto runtime = EnvironmentFolders::folderNamedBy (runtimeFolder))
        candidates.push_back ({ runtime->getChildFile ("Ferrin"), [runtime = *runtime] { return EnvironmentFolders::problemWithOwnFolder (runtime); } });
    const auto cacheOwn = cacheFolder.getChildFile ("Ferrin");
    candidates.push_back ({ cacheOwn.getChildFile ("instance"), [cacheFolder] { return EnvironmentFolders::problemWithCacheFolder (cacheFolder); } });
    const auto shared = temporaryFolder.getChildFile ("ferrin-" + juce::String (static_cast<int> (geteuid())));
    candidates.push_back ({ shared, [temporaryFolder, shared] {
                               if (auto problem = EnvironmentFolders::problemWithSharedFolder (temporaryFolder); problem.isNotEmpty())
                                   return problem;
                               // Made by this user before, or not there yet: anything else there (a folder
                               // that was ever open to others included) was put in the way by someone else.
                               struct stat status
                               {};
                               if (::lstat (shared.getFullPathName().toRawUTF8(), &status) == 0
                                   && ! (S_ISDIR (status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0))
                                   return "\"" + shared.getFullPathName() + "\" belongs to someone else";
                               return juce::String();
                           } });

    juce::StringArray passedOver;
    for (const auto& candidate : candidates)
    {
        auto problem = candidate.placeProblem();
        if (problem.isEmpty())
            problem = EnvironmentFolders::problemWithPrivateFolder (candidate.folder);
        if (problem.isEmpty())
        {
            for (const auto& line : passedOver)
                ferrin::log::warn ("{}: the single-instance lock is in {} instead", line, candidate.folder.getFullPathName());
            return candidate.folder;
        }
        passedOver.add (problem);
    }
    ferrin::log::warn ("No folder for the single-instance lock can be used: {}", passedOver.joinIntoString ("; "));
    if (whyNone != nullptr)
        *whyNone = passedOver.joinIntoString ("; ");
    return {};
}

bool preparePrivateFolder (const juce::File& folder, juce::String& error)
{
    if (folder == juce::File())
    {
        error = "no folder for the single-instance lock can be used";
        return false;
    }
    // The parents are the user's own (the cache folder may not exist yet); the folder itself is made
    // and checked.
    if (! folder.getParentDirectory().isDirectory())
        folder.getParentDirectory().createDirectory();
    error = EnvironmentFolders::problemWithPrivateFolder (folder);
    return error.isEmpty();
}

std::unique_ptr<Lock> Lock::onFolder (const juce::File& folder)
{
    const int opened = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return nullptr;
    std::unique_ptr<Lock> made (new Lock());
    if (::flock (opened, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (opened);
        return made;
    }
    made->fd = opened;
    return made;
}

Lock::Lock (const juce::File& lockFile)
{
    const auto path = lockFile.getFullPathName().toStdString();
    const int opened = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (opened < 0)
        return;
    if (::flock (opened, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (opened);
        return;
    }
    fd = opened;
}

Lock::~Lock()
{
    if (fd >= 0)
        ::close (fd); // releases the lock
}

Server::Server (const juce::File& file, std::function<void (const juce::String&)> callback)
    : juce::Thread ("Instance hand-over"), socketFile (file), onCommandLine (std::move (callback))
{
    sockaddr_un address {};
    if (! makeAddress (socketFile, address))
        return;

    stopFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || stopFd < 0)
    {
        if (fd >= 0)
            ::close (fd);
        return;
    }

    // Whoever holds the lock owns the socket file: one left by a killed instance is replaced.
    ::unlink (address.sun_path);
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (address.sun_path, 0600) != 0 || ::listen (fd, 8) != 0)
    {
        ferrin::log::error ("Cannot listen for other launches on {}: {}", socketFile.getFullPathName(), std::strerror (errno));
        ::close (fd);
        return;
    }

    listenFd = fd;
    startThread();
}

Server::~Server()
{
    alive->store (false);
    if (listenFd >= 0)
    {
        // No new launch finds the socket; those already waiting in the backlog see it close unanswered
        // and go back to the lock.
        // Not File::deleteFile: JUCE takes a socket for a folder (its type bits include the folder's)
        // and tries rmdir.
        ::unlink (socketFile.getFullPathName().toRawUTF8());
        signalThreadShouldExit();
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (stopFd, &one, sizeof (one));
        stopThread (-1);
        ::close (listenFd);
    }
    if (stopFd >= 0)
        ::close (stopFd);
}

void Server::run()
{
    while (! threadShouldExit())
    {
        // Sleeps until a launch connects or the server goes.
        if (! waitFor (listenFd, POLLIN, 0, stopFd, true))
            continue;

        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        serve (connection);
        ::close (connection);
    }
}

void Server::serve (int connection)
{
    if (! peerIsThisUser (connection))
    {
        ++refused;
        ferrin::log::warn ("Refused a hand-over from another user");
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + messageDeadlineMs;
    std::vector<uint8_t> bytes (HandOver::headerBytes);
    if (! readExactly (connection, bytes.data(), bytes.size(), deadline, stopFd))
    {
        ++refused;
        return;
    }

    const auto length = HandOver::declaredLength (bytes.data());
    if (length > HandOver::maxTextBytes)
    {
        ++refused;
        ferrin::log::warn ("Refused a hand-over of {} bytes", length);
        return;
    }

    bytes.resize (HandOver::headerBytes + length);
    if (! readExactly (connection, bytes.data() + HandOver::headerBytes, length, deadline, stopFd))
    {
        ++refused;
        return;
    }

    const auto text = HandOver::decode (bytes.data(), bytes.size());
    if (! text)
    {
        ++refused;
        ferrin::log::warn ("Refused a hand-over that holds no path this program can take");
        writeAll (connection, &refusal, 1, deadline, stopFd);
        return;
    }

    // The launch may have stopped waiting while this instance could not answer: it has said that the
    // file was not taken, so the file must not be opened.
    uint8_t confirmation = 0;
    const auto confirmationDeadline = juce::Time::getMillisecondCounter() + messageDeadlineMs;
    if (! writeAll (connection, &ready, 1, confirmationDeadline, stopFd)
        || ! readExactly (connection, &confirmation, 1, confirmationDeadline, stopFd) || confirmation != go)
    {
        ++refused;
        ferrin::log::info ("Dropped a hand-over whose launch no longer waited for it");
        return;
    }

    // Acknowledged only once this instance has it: one that is closing takes nothing, and the
    // launch then runs by itself.
    if (passToMessageThread (*text))
        writeAll (connection, &acknowledgement, 1, juce::Time::getMillisecondCounter() + messageDeadlineMs, stopFd);
}

bool Server::passToMessageThread (const juce::String& commandLine)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    auto delivery = std::make_shared<Delivery>();
    if (delivery->doneFd < 0)
        return false;
    juce::MessageManager::callAsync ([alive = alive, callback = onCommandLine, commandLine, delivery] {
        const bool take = alive->load() && callback != nullptr;
        if (take)
            callback (commandLine);
        delivery->finish (take);
    });
    // No deadline: the message thread may be busy for a while, and the launch waits as long as its
    // own time allows. The server's destruction ends the wait.
    return waitFor (delivery->doneFd, POLLIN, 0, stopFd, true) && delivery->taken.load();
}

HandOverResult sendToRunningInstance (const juce::File& socketFile, std::string_view commandLine, int timeoutMs)
{
    sockaddr_un address {};
    if (! makeAddress (socketFile, address))
        return HandOverResult::unanswered;

    const auto message = HandOver::encode (commandLine);
    if (message.size() > HandOver::headerBytes + HandOver::maxTextBytes)
        return HandOverResult::tooLong;

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    // The running instance may hold the lock but not listen yet: try again until the deadline.
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        switch (handOverOnce (address, message, deadline))
        {
            case Attempt::delivered: return HandOverResult::delivered;
            case Attempt::refused: return HandOverResult::refused;
            case Attempt::nobodyTookIt: juce::Thread::sleep (retryPauseMs); break;
        }
    }
    return HandOverResult::unanswered;
}

Claim::Claim (const juce::File& folder, std::string_view commandLine, std::function<void (const juce::String&)> onCommandLine,
              int handOverTimeoutMs, const juce::File& lastResortFolder)
{
    if (! preparePrivateFolder (folder, reason))
    {
        // No launch can reach this one, but a second one must still not run on the same settings.
        const auto lockedFolder = lastResortFolder != juce::File() ? lastResortFolder
                                                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        lock = Lock::onFolder (lockedFolder);
        if (lock == nullptr)
            return; // unguarded: there is nothing to lock either
        if (lock->isHeld())
        {
            reason = "later launches cannot hand files to this one: " + reason;
            result = Outcome::first;
            return;
        }
        lock.reset();
        reason = "it cannot be reached, as " + reason;
        result = Outcome::notTaken;
        return;
    }

    const auto socketFile = folder.getChildFile ("hand-over.socket");
    const auto lockFile = folder.getChildFile ("instance.lock");
    sockaddr_un address {};
    const bool reachable = makeAddress (socketFile, address);
    const auto message = HandOver::encode (commandLine);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (handOverTimeoutMs);

    // The instance that holds the lock may be starting (not listening yet) or closing (listening no
    // more, about to let the lock go): ask both again until one answers.
    for (;;)
    {
        lock = std::make_unique<Lock> (lockFile);
        if (lock->isHeld())
        {
            server = std::make_unique<Server> (socketFile, std::move (onCommandLine));
            if (! server->isListening())
                reason = "later launches cannot reach this one";
            result = Outcome::first;
            return;
        }

        // Another instance holds the lock: this launch never runs beside it.
        lock.reset();
        if (message.size() > HandOver::headerBytes + HandOver::maxTextBytes)
        {
            reason = "the path is too long to hand over";
            break;
        }
        const auto attempt = reachable ? handOverOnce (address, message, deadline) : Attempt::nobodyTookIt;
        if (attempt == Attempt::delivered)
        {
            result = Outcome::handedOver;
            return;
        }
        if (attempt == Attempt::refused)
        {
            reason = "the running instance cannot take that file name";
            break;
        }
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            reason = "the running instance did not answer";
            break;
        }
        juce::Thread::sleep (retryPauseMs);
    }
    result = Outcome::notTaken;
}
} // namespace SingleInstance
