/*
 * Carries requests into the simulated device and its answers back out, at the configured pace of
 * the link. Posted bytes queue with their arrival time; the link's thread lets them cross the
 * wire, decodes them, asks the core, and files the answers under the time each is due. One lock
 * guards both queues and the stop flag, and the thread gives it up while the core handles a
 * request and while the endpoint sends.
 */
#include "testing/device_simulator/simulator_link.h"

#include "base/log.h"

namespace ferrin::testing
{
namespace
{
constexpr auto wakeEarly = std::chrono::microseconds (400);
}

SimulatorLink::SimulatorLink (std::shared_ptr<SimulatorCore> c, Endpoint e) : core (std::move (c)), endpoint (std::move (e))
{
    thread = std::thread ([this] { run(); });
}

SimulatorLink::~SimulatorLink()
{
    stop();
}

void SimulatorLink::post (Bytes arrived)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (stopping)
            return;
        // The arrival time is taken here and not when the thread gets to the request, so handling
        // an earlier one does not postpone this one's crossing.
        inbox.emplace_back (Clock::now(), std::move (arrived));
        ++core->inHand;
    }
    wake.notify_one();
}

void SimulatorLink::stop()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
        // An item the thread has already taken out of its queue is not in these sizes; run() takes
        // that one off the count itself.
        core->inHand -= static_cast<int> (inbox.size() + due.size());
        inbox.clear();
        due.clear();
    }
    wake.notify_one();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void SimulatorLink::dropPendingAnswers()
{
    const std::lock_guard<std::mutex> hold (lock);
    core->inHand -= static_cast<int> (due.size());
    due.clear();
}

void SimulatorLink::run()
{
    std::unique_lock<std::mutex> hold (lock);
    while (! stopping)
    {
        if (! inbox.empty())
        {
            auto [arrivedAt, arrived] = std::move (inbox.front());
            inbox.pop_front();
            // A request that arrives while the wire is busy follows the one before it: with the
            // wire free from 10 ms on, one that arrived at 4 ms starts at 10, one that arrived at
            // 15 ms starts at 15.
            inboundFree = std::max (inboundFree, arrivedAt);
            received += arrived.size();
            if (! crossWire (hold, arrived.size(), inboundFree))
            {
                --core->inHand;
                break;
            }
            hold.unlock();
            process (arrived);
            --core->inHand; // after its answers (if any) were added to those due
            hold.lock();
        }
        else if (! due.empty() && due.begin()->first <= Clock::now())
        {
            const auto answer = std::move (due.begin()->second);
            due.erase (due.begin());
            outboundFree = std::max (outboundFree, Clock::now());
            const auto wireBytes = endpoint.wireSize ? endpoint.wireSize (answer) : answer.size();
            sent += wireBytes;
            if (! crossWire (hold, wireBytes, outboundFree))
            {
                --core->inHand;
                break;
            }
            hold.unlock();
            try
            {
                endpoint.send (answer);
            }
            catch (const std::exception& e)
            {
                ferrin::log::error ("Simulated device could not send an answer: {}", e.what());
            }
            catch (...)
            {
                ferrin::log::error ("Simulated device could not send an answer");
            }
            --core->inHand; // the answer has been handed over
            hold.lock();
        }
        else if (due.empty())
            wake.wait (hold);
        else
        {
            // A copy: stop() and dropPendingAnswers() free the entry while this waits.
            const auto deadline = due.begin()->first;
            ++deadlineWaits;
            wake.wait_until (hold, deadline);
        }
    }
}

bool SimulatorLink::crossWire (std::unique_lock<std::mutex>& hold, size_t bytes, Clock::time_point& wireFree)
{
    // This takes the core's lock while the link's is held, so code running inside withState() must
    // not call anything that takes the link's lock.
    const auto rate = core->withState ([] (const SimulatorCore::State& state) { return state.config.linkBytesPerSecond; });
    if (rate <= 0.0)
        return ! stopping;

    // 1000 bytes at 100000 bytes per second move the free time on by 10 ms. It moves by the
    // computed duration and not by the actual wake-up, so lateness does not add up.
    wireFree += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (static_cast<double> (bytes) / rate));
    const auto until = wireFree;
    // A sleeping thread wakes a fraction of a millisecond late, and more so on a busy machine: that
    // would be time the link does not take, counted against the software on both ends. The last
    // stretch is waited out awake.
    wake.wait_until (hold, until - wakeEarly, [this, until] { return stopping || Clock::now() >= until - wakeEarly; });
    while (! stopping && Clock::now() < until)
    {
        hold.unlock();
        std::this_thread::yield();
        hold.lock();
    }
    return ! stopping;
}

void SimulatorLink::process (const Bytes& arrived)
{
    try
    {
        const auto message = endpoint.decode ? endpoint.decode (arrived) : std::optional<Bytes> (arrived);
        if (! message)
            return;
        auto outcome = core->receive (*message);
        {
            const std::lock_guard<std::mutex> hold (lock);
            // Delays count from the moment the core has answered; answers due at the same time
            // keep the order of the replies.
            const auto now = Clock::now();
            for (auto& reply : outcome.replies)
                due.emplace (now + std::chrono::milliseconds (reply.delayMs), std::move (reply.bytes));
            core->inHand += static_cast<int> (outcome.replies.size());
        }
        // Called without the lock, since the socket front end's callback goes through
        // dropPendingAnswers(), which takes it.
        if (outcome.portVanishes && endpoint.vanish)
            endpoint.vanish();
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Simulated device dropped a request: {}", e.what());
    }
    catch (...)
    {
        ferrin::log::error ("Simulated device dropped a request");
    }
}
} // namespace ferrin::testing
