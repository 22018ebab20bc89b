#pragma once

#include <atomic>
#include <thread>

// Checks of the thread a function runs on, where its header states one: a wrong thread logs the
// place and ends the process at once, where the data race it starts would show only now and then.
// On in debug and sanitizer builds, and in every test process (the test main switches them on);
// a released program only pays for reading the switch.
namespace ferrin::threads
{
#if defined(FERRIN_THREAD_CHECKS_BY_DEFAULT)
inline std::atomic<bool> checksOn { true };
#else
inline std::atomic<bool> checksOn { false };
#endif

// Whether the calling thread may act as the message thread: it is that thread, or holds the
// message manager's lock, or no message loop exists (a tool without one).
bool mayActAsMessageThread();
// Whether a message loop exists and the calling thread is its thread.
bool isTheMessageThread();

[[noreturn]] void wrongThread (const char* expected, const char* function, const char* file, int line);

// Remembers the first thread that checks it; any other thread fails the check later. For objects
// that belong to one thread, whichever it turns out to be.
class OneThread
{
public:
    bool isTheThread()
    {
        const auto self = std::this_thread::get_id();
        auto expected = std::thread::id();
        return owner.compare_exchange_strong (expected, self) || expected == self;
    }

    // Lets another thread take the object over (it was handed on, e.g. to a new worker).
    void release() { owner = std::thread::id(); }

private:
    std::atomic<std::thread::id> owner {};
};
} // namespace ferrin::threads

#define FERRIN_ASSERT_MESSAGE_THREAD()                                                                                    \
    do                                                                                                                    \
    {                                                                                                                     \
        if (::ferrin::threads::checksOn.load (std::memory_order_relaxed) && ! ::ferrin::threads::mayActAsMessageThread()) \
            ::ferrin::threads::wrongThread ("the message thread", __func__, __FILE__, __LINE__);                          \
    } while (false)

#define FERRIN_ASSERT_NOT_MESSAGE_THREAD()                                                                           \
    do                                                                                                               \
    {                                                                                                                \
        if (::ferrin::threads::checksOn.load (std::memory_order_relaxed) && ::ferrin::threads::isTheMessageThread()) \
            ::ferrin::threads::wrongThread ("a thread other than the message thread", __func__, __FILE__, __LINE__); \
    } while (false)

#define FERRIN_ASSERT_ONE_THREAD(oneThread)                                                              \
    do                                                                                                   \
    {                                                                                                    \
        if (::ferrin::threads::checksOn.load (std::memory_order_relaxed) && ! (oneThread).isTheThread()) \
            ::ferrin::threads::wrongThread ("the object's one thread", __func__, __FILE__, __LINE__);    \
    } while (false)
