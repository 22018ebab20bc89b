#include "device_link/rpc_worker.h"

#include <algorithm>

#include "base/log.h"
#include "device_link/opened_handles.h"

namespace norvane::midi_rpc
{
RpcWorker::RpcWorker (std::unique_ptr<RpcCommunicatorIfc> t, const juce::String& threadName, RpcWorkerTiming tm)
    : transport (std::move (t)), timing (tm), thread (threadName.toStdString(), [this] { pumpLoop(); })
{
    if (transport != nullptr)
        transport->addListener (this);
    thread.startThread();
}

RpcWorker::~RpcWorker()
{
    stop();
}

bool RpcWorker::invoke (std::shared_ptr<MidiRpcMessage> request, std::function<void (MidiRpcMessage&)> callback)
{
    if (request == nullptr)
        return false;
    auto call = std::make_shared<RpcInvocation>();
    call->seqNr = request->getSeqNr();
    call->message = std::move (request);
    call->callback = std::move (callback);

    {
        // Checked under the lock that stop() signals under, so a call is either refused or flushed.
        const std::lock_guard<std::recursive_mutex> guard (lock);
        if (thread.threadShouldExit())
            return false;
        if (! linkLost)
        {
            queue.push_back (std::move (call));
            // Sent at once rather than at the next pump step: a transfer is a chain of calls, each
            // waiting for the one before it.
            thread.notify();
            return true;
        }
    }
    // Ends as a call that got no answer: its callback goes uncalled (outside the lock).
    call.reset();
    return true;
}

void RpcWorker::stop()
{
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        thread.signalThreadShouldExit();
    }
    thread.notify();
    thread.waitForThreadToExit (-1);

    if (transport != nullptr)
        transport->shutdown();

    const std::lock_guard<std::recursive_mutex> guard (lock);
    const auto pending = std::exchange (queue, {});
    for (const auto& call : pending)
    {
        MidiRpcMessage empty (0);
        if (call->callback)
            call->callback (empty);
    }
}

void RpcWorker::start()
{
    // A thread that was still running sleeps until there is work: reopening, which may also fail,
    // changes the transport under it without the transport telling anyone.
    const juce::ScopeGuard lookAgain { [this] { thread.notify(); } };
    const std::lock_guard<std::mutex> lifecycleGuard (lifecycleLock);
    if (ending)
        thread.waitForThreadToExit (-1);
    if (transport != nullptr)
        transport->open();
    ending = false;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        linkLost = false;
    }
    deviceSilent = false;
    thread.startThread();
}

bool RpcWorker::sendRaw (const juce::MidiMessage& message)
{
    return transport != nullptr && transport->sendRaw (message);
}

bool RpcWorker::isRunning()
{
    return thread.isThreadRunning();
}

bool RpcWorker::isDeviceLost()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return linkLost || deviceSilent;
}

bool RpcWorker::isIdle()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return queue.empty();
}

bool RpcWorker::transportConnected()
{
    return transport != nullptr && transport->isConnected();
}

bool RpcWorker::leaveLoopIfStillDisconnected()
{
    const std::unique_lock<std::mutex> guard (lifecycleLock, std::try_to_lock);
    if (! guard.owns_lock())
        return false; // start() is reopening the transport: look again on the next step
    if (transportConnected())
        return false;
    ending = true;
    return true;
}

void RpcWorker::pumpLoop()
{
    while (! thread.threadShouldExit())
    {
        bool linkWatched = false;
        if (! transportConnected())
        {
            if (leaveLoopIfStillDisconnected())
                break;
        }
        else
        {
            pumpStep();
            // A link lost from here on wakes the wait through onLinkLost.
            linkWatched = transport->tellsOfLostLink();
        }
        if (! isIdle())
            waitForNextStep (timing.pumpIntervalMs);
        else
            waitForNextStep (linkWatched ? -1 : timing.idleCheckIntervalMs);
    }

    ferrin::log::info ("About to stop...");
    std::list<std::shared_ptr<RpcInvocation>> dropped;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        dropped.swap (queue);
        // Not when stop() ended the thread: it answers and refuses calls itself.
        linkLost = ! thread.threadShouldExit();
    }
    dropped.clear();
    if (transport != nullptr)
        transport->close();
}

void RpcWorker::waitForNextStep (int timeoutMs)
{
    if (timing.waits != nullptr)
        timing.waits (timing.waitsContext, timeoutMs);
    thread.wait (timeoutMs);
}

std::chrono::steady_clock::time_point RpcWorker::now() const
{
    return timing.clock != nullptr ? timing.clock (timing.clockContext) : std::chrono::steady_clock::now();
}

void RpcWorker::onLinkLost()
{
    thread.notify();
}

void RpcWorker::pumpStep()
{
    std::shared_ptr<RpcInvocation> call;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        if (queue.empty())
            return;
        call = queue.front();
    }

    const auto lookedAt = now();
    const auto sinceLastLook = lookedAt - call->lastLook;
    call->lastLook = lookedAt;
    if (call->sendCount == 0)
    {
        transport->send (*call);
    }
    else if (call->waited < std::chrono::milliseconds (timing.resendAfterMs))
    {
        if (timing.countsWaiting == nullptr || timing.countsWaiting (timing.countsWaitingContext))
            call->waited += sinceLastLook;
    }
    else if (call->sendCount < timing.maxSends)
    {
        call->waited = {};
        ferrin::log::info ("RPC RESEND #{}", call->sendCount);
        transport->send (*call);
    }
    else
    {
        giveUp (call);
    }
}

void RpcWorker::giveUp (const std::shared_ptr<RpcInvocation>& call)
{
    std::list<std::shared_ptr<RpcInvocation>> givenUp;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        // A response may have taken the call while this step looked at it.
        if (std::find (queue.begin(), queue.end(), call) == queue.end())
            return;
        // The device has answered nothing for a whole give-up time: the calls queued behind would
        // each wait out another before anyone noticed that it is gone.
        givenUp.swap (queue);
        deviceSilent = true;
    }
    ferrin::log::warn ("Discarding RPC");
    if (givenUp.size() > 1)
        ferrin::log::warn ("Discarding {} queued RPCs of a device that does not answer", givenUp.size() - 1);
}

void RpcWorker::onMessage (MidiRpcMessage& response)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    const uint32_t answered = response.getAnsweredSeqNr();
    const auto match = std::find_if (queue.begin(), queue.end(), [answered] (const auto& call) { return call->seqNr == answered; });
    if (match == queue.end() && closeExtraHandle (response))
        return;
    if (queue.empty())
    {
        if (const auto heldBack = unexpectedReplyLines.admit())
            ferrin::log::warn ("RPC queue empty! Unexpected RPC msg! SeqNr={}{}", response.getSeqNr(), RepeatedLine::heldBackText (*heldBack));
        return;
    }

    if (match == queue.end())
    {
        const auto heldBack = unhandledReplyLines.admit();
        if (! heldBack)
            return;
        juce::String active;
        for (const auto& call : queue)
            active << juce::String (call->seqNr) << " ";
        ferrin::log::warn ("Unhandled RPC response (Response to SeqNr {}). Active SeqNrs: [{}]{}", answered, active,
                           RepeatedLine::heldBackText (*heldBack));
        return;
    }

    // Taken out before its callback runs, so a callback that throws cannot leave it answered
    // and still queued.
    const auto call = *match;
    queue.erase (match);
    deviceSilent = false;
    answeredCalls.push_back ({ answered, handleOpenedBy (response) });
    if (answeredCalls.size() > 32)
        answeredCalls.pop_front();
    if (call->callback)
        call->callback (response);
    thread.notify();
}

bool RpcWorker::closeExtraHandle (MidiRpcMessage& response)
{
    const uint32_t answered = response.getAnsweredSeqNr();
    const auto extra = handleOpenedBy (response);
    if (! extra.has_value())
        return false;
    const auto earlier = std::find_if (answeredCalls.rbegin(), answeredCalls.rend(), [answered] (const auto& a) { return a.seqNr == answered; });
    // The same handle again is a repeated answer, and that handle is the caller's.
    if (earlier == answeredCalls.rend() || earlier->handle == extra)
        return false;
    // A stopping worker or a lost link sends nothing more; kept, the close could reach whatever
    // unit answers on these ports next.
    if (thread.threadShouldExit() || linkLost)
        return false;
    auto closing = std::make_shared<RpcInvocation>();
    closing->message = closingOfHandleOpenedBy (response);
    closing->seqNr = closing->message->getSeqNr();
    ferrin::log::warn ("The device answered the open of SeqNr {} twice; closing the second handle {}", answered, *extra);
    queue.push_back (std::move (closing));
    thread.notify();
    return true;
}
} // namespace norvane::midi_rpc
