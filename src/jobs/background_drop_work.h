#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <juce_events/juce_events.h>

// What a drop starts on the computer's disk (walking a dropped folder, copying dropped files), run on
// a thread of its own, as the facade's copy planning runs its walks: a dropped folder may hold
// 100,000 files or lie on a slow disk, and the window must go on meanwhile. Each piece of work's
// result is handed to the message thread, in the order the work was started; once the owner has
// gone nothing more is handed over, and running work is told to stop. The thread lives only while
// there is work: an idle window wakes no thread of this. Start and destroy on the message thread.
class BackgroundDropWork
{
public:
    using ShouldStop = std::function<bool()>;

    // How much nicer the work's thread is scheduled than the thread that started it.
    static constexpr int workNiceness = 10;

    BackgroundDropWork() = default;
    // Tells running work to stop and waits for it: nothing is left running on freed memory.
    ~BackgroundDropWork();

    // Runs `walk` on the work's thread, then `done` with its result on the message thread. The walk
    // should end soon once `shouldStop` says yes (what it then returns is never handed over).
    template <class Result>
    void start (std::function<Result (const ShouldStop&)> walk, std::function<void (Result)> done)
    {
        startErased ([walk = std::move (walk), done = std::move (done)] (const ShouldStop& shouldStop) -> std::function<void()> {
            auto result = std::make_shared<Result> (walk (shouldStop));
            return [done, result] { done (std::move (*result)); };
        });
    }

    // Work started whose results have not been handed over yet.
    bool isBusy() const { return unfinished > 0; }

private:
    // Runs `walk` on the work's thread; the function it returns is called on the message thread.
    void startErased (std::function<std::function<void()> (const ShouldStop&)> walk);
    void runQueued();

    std::mutex queueLock;
    std::deque<std::function<void()>> queued; // guarded by queueLock
    bool threadRunning = false;               // guarded by queueLock
    std::thread worker;
    std::atomic<bool> stopping { false };
    // Read and written on the message thread only: whether the owner is still there to take results.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    int unfinished = 0;

    JUCE_DECLARE_NON_COPYABLE (BackgroundDropWork)
};
