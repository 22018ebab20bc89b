#include "services/single_instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/log.h"
#include "services/instance_hand_over.h"

namespace SingleInstance
{
namespace
{
constexpr int pollStepMs = 100;
// A peer gets this long to send its message once connected.
constexpr int messageDeadlineMs = 2000;
constexpr uint8_t acknowledgement = 1;
constexpr uint8_t refusal = 2;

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

// Waits for the descriptor to become ready, at most until the deadline. False on time-out or error.
bool waitFor (int fd, short events, juce::uint32 deadline)
{
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline || juce::Thread::currentThreadShouldExit())
            return false;
        pollfd entry { fd, events, 0 };
        const auto result = poll (&entry, 1, static_cast<int> (std::min<juce::uint32> (deadline - now, pollStepMs)));
        if (result > 0)
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

bool readExactly (int fd, uint8_t* buffer, size_t size, juce::uint32 deadline)
{
    size_t done = 0;
    while (done < size)
    {
        if (! waitFor (fd, POLLIN, deadline))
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

bool writeAll (int fd, const uint8_t* data, size_t size, juce::uint32 deadline)
{
    size_t done = 0;
    while (done < size)
    {
        if (! waitFor (fd, POLLOUT, deadline))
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
} // namespace

juce::File defaultFolder()
{
    const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime != nullptr && juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("Ferrin");
    return juce::File ("/tmp").getChildFile ("ferrin-" + juce::String (static_cast<int> (geteuid())));
}

bool preparePrivateFolder (const juce::File& folder, juce::String& error)
{
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = "cannot create " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return false;
    }

    struct stat status
    {};
    if (::lstat (path.c_str(), &status) != 0)
    {
        error = "cannot inspect " + folder.getFullPathName();
        return false;
    }
    if (! S_ISDIR (status.st_mode) || status.st_uid != geteuid())
    {
        error = folder.getFullPathName() + " is not a folder of this user";
        return false;
    }
    if ((status.st_mode & 077) != 0 && ::chmod (path.c_str(), 0700) != 0)
    {
        error = folder.getFullPathName() + " is open to other users";
        return false;
    }
    return true;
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

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;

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
        signalThreadShouldExit();
        // Every wait of the thread is a poll of at most pollStepMs, so it ends without being killed.
        stopThread (-1);
        ::close (listenFd);
        socketFile.deleteFile();
    }
}

void Server::run()
{
    while (! threadShouldExit())
    {
        pollfd entry { listenFd, POLLIN, 0 };
        if (poll (&entry, 1, pollStepMs) <= 0)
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
    if (! readExactly (connection, bytes.data(), bytes.size(), deadline))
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
    if (! readExactly (connection, bytes.data() + HandOver::headerBytes, length, deadline))
    {
        ++refused;
        return;
    }

    const auto text = HandOver::decode (bytes.data(), bytes.size());
    if (! text)
    {
        ++refused;
        ferrin::log::warn ("Refused a hand-over that holds no path this program can take");
        writeAll (connection, &refusal, 1, deadline);
        return;
    }

    writeAll (connection, &acknowledgement, 1, deadline);
    juce::MessageManager::callAsync ([alive = alive, callback = onCommandLine, commandLine = *text] {
        if (alive->load() && callback)
            callback (commandLine);
    });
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
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return HandOverResult::unanswered;

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            juce::Thread::sleep (50);
            continue;
        }

        uint8_t answer = 0;
        if (! (peerIsThisUser (fd) && writeAll (fd, message.data(), message.size(), deadline) && readExactly (fd, &answer, 1, deadline)))
            answer = 0;
        ::close (fd);
        return answer == acknowledgement ? HandOverResult::delivered
            : answer == refusal          ? HandOverResult::refused
                                         : HandOverResult::unanswered;
    }
    return HandOverResult::unanswered;
}

Claim::Claim (const juce::File& folder, std::string_view commandLine, std::function<void (const juce::String&)> onCommandLine,
              int handOverTimeoutMs)
{
    if (! preparePrivateFolder (folder, reason))
        return;

    const auto socketFile = folder.getChildFile ("hand-over.socket");
    lock = std::make_unique<Lock> (folder.getChildFile ("instance.lock"));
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
    switch (sendToRunningInstance (socketFile, commandLine, handOverTimeoutMs))
    {
        case HandOverResult::delivered: result = Outcome::handedOver; return;
        case HandOverResult::refused: reason = "the running instance cannot take that file name"; break;
        case HandOverResult::tooLong: reason = "the path is too long to hand over"; break;
        case HandOverResult::unanswered: reason = "the running instance did not answer"; break;
    }
    result = Outcome::notTaken;
}
} // namespace SingleInstance
