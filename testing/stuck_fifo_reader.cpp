/*
 * Keeps a test from hanging on a FIFO: a background thread waits for the delay or for done, then
 * repeatedly offers a brief writer until hadToRelease stops and joins it.
 */
#include "testing/stuck_fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/message_pump.h"

namespace ferrin::testing
{
StuckFifoReader::StuckFifoReader (const juce::File& path, int releaseAfterMs)
    : fifo (path), made (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0)
{
    writer = std::thread ([this, releaseAfterMs] {
        if (waitUntil ([this] { return done.load(); }, releaseAfterMs))
            return;
        // Opening for writing succeeds only while a reader waits; closing gives it an end of file.
        while (! done)
        {
            // O_NONBLOCK makes the open fail at once when no reader waits, so the loop gets back
            // to testing done.
            if (const int descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); descriptor >= 0)
            {
                released = true;
                ::close (descriptor);
            }
            std::this_thread::yield();
        }
    });
}

StuckFifoReader::~StuckFifoReader()
{
    hadToRelease();
}

bool StuckFifoReader::hadToRelease()
{
    done = true;
    // The destructor calls this again after a test has, and a thread can be joined just once.
    if (writer.joinable())
        writer.join();
    return released;
}
} // namespace ferrin::testing
