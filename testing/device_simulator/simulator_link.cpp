#include "testing/device_simulator/simulator_link.h"

#include "services/log.h"

namespace ferrin::testing
{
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
        inbox.push_back (std::move (arrived));
    }
    wake.notify_one();
}

void SimulatorLink::stop()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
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
    due.clear();
}

void SimulatorLink::run()
{
    std::unique_lock<std::mutex> hold (lock);
    while (! stopping)
    {
        if (! inbox.empty())
        {
            const auto arrived = std::move (inbox.front());
            inbox.pop_front();
            hold.unlock();
            process (arrived);
            hold.lock();
        }
        else if (! due.empty() && due.begin()->first <= Clock::now())
        {
            const auto answer = std::move (due.begin()->second);
            due.erase (due.begin());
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
            hold.lock();
        }
        else if (due.empty())
            wake.wait (hold);
        else
        {
            // A copy: stop() and dropPendingAnswers() free the entry while this waits.
            const auto deadline = due.begin()->first;
            wake.wait_until (hold, deadline);
        }
    }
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
            const auto now = Clock::now();
            for (auto& reply : outcome.replies)
                due.emplace (now + std::chrono::milliseconds (reply.delayMs), std::move (reply.bytes));
        }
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
