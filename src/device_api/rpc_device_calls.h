#pragma once

// The machinery every remote operation of RpcDevice is an instance of. Included only by the files
// that implement RpcDevice's operations.

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "base/log.h"
#include "device_api/device_charset.h"
#include "device_api/rpc_device.h"

namespace norvane::midi_rpc
{
namespace device_texts
{
inline constexpr const char* notSupported = "Operation not supported by this device and OS version.";
inline constexpr const char* couldNotInvoke = "Could not invoke rpc";
inline constexpr const char* noValidResponse = "No valid response";
inline constexpr const char* aborted = "Aborted due to thread exit";
inline constexpr const char* deviceFailed = "Device failed with operation";
} // namespace device_texts

// A request holding a path (or other text) longer than the device reads is never sent: the device
// would take a shorter path and read the rest as the next field. The blocking forms report this
// exception's text.
class TextTooLongForDevice : public std::runtime_error
{
public:
    explicit TextTooLongForDevice (size_t length)
        : std::runtime_error ("The path is too long for the device: " + std::to_string (length) + " characters, the device takes at most "
                              + std::to_string (maxDeviceStringLength))
    {
    }
};

template <class Record>
concept hasStatusByte = requires (const Record& r)
{
    r.ok;
}
|| requires (const Record& r) { r.status; };

// The status byte of an answer: `ok`, or `status` for the records that name it so.
template <class Record>
    requires hasStatusByte<Record>
bool answerSucceeded (const Record& record)
{
    if constexpr (requires { record.ok; })
        return record.ok != 0;
    else
        return record.status != 0;
}

template <class Request, class... Args>
void RpcDevice::invokeRequest (std::function<void (MidiRpcMessage&)> reply, Args&&... args)
{
    auto request = std::make_shared<Request> (std::forward<Args> (args)...);
    if (! isCommandSupported (request->id))
        throw std::runtime_error (device_texts::notSupported);
    if (request->longestStringWritten > maxDeviceStringLength)
        throw TextTooLongForDevice (request->longestStringWritten);
    if (worker != nullptr && ! worker->invoke (request, reply))
        throw std::runtime_error (device_texts::couldNotInvoke);
}

template <class Request, class Response, class... Args>
std::future<typename Response::Data> RpcDevice::callAsyncNoCallback (Args&&... args)
{
    using Record = typename Response::Data;
    // The reply runs on the transport's receive thread under its locks: it holds the promise and
    // nothing of the device, so that no device can end up destroyed (and its worker joined) there.
    auto promise = std::make_shared<std::promise<Record>>();
    auto future = promise->get_future();
    invokeRequest<Request> (
        [promise] (MidiRpcMessage& message) {
            if (const auto* response = dynamic_cast<const Response*> (&message))
                promise->set_value (response->getData());
            else
                promise->set_exception (std::make_exception_ptr (std::runtime_error (device_texts::noValidResponse)));
        },
        std::forward<Args> (args)...);
    return future;
}

template <class Request, class Response, class... Args>
std::future<typename Response::Data> RpcDevice::callAsyncWithCallback (Callback first, Callback second, Args&&... args)
{
    using Record = typename Response::Data;
    auto promise = std::make_shared<std::promise<Record>>();
    auto future = promise->get_future();
    invokeRequest<Request> (
        [promise, first = std::move (first), second = std::move (second)] (MidiRpcMessage& message) {
            const auto* response = dynamic_cast<const Response*> (&message);
            if (response == nullptr)
            {
                promise->set_exception (std::make_exception_ptr (std::runtime_error (device_texts::noValidResponse)));
                return;
            }
            const auto record = response->getData();
            promise->set_value (record);
            const auto& callback = answerSucceeded (record) ? first : second;
            if (callback)
                callback();
        },
        std::forward<Args> (args)...);
    return future;
}

inline bool currentPoolJobShouldExit()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

// The calling thread, or the pool job it runs, was told to exit (a cancel, a shutdown).
// A pool job's exit request sets only the job's flag, never the thread's.
inline bool callerAskedToExit()
{
    return juce::Thread::currentThreadShouldExit() || currentPoolJobShouldExit();
}

// The clean-up after an unfinished transfer must reach the device also when the caller was told
// to exit: that request is what ends most transfers early, and a writer left open or a partial file
// left behind would outlast it. While one of these lives on a thread, the device calls made there
// ignore the exit requests and give up at the scope's deadline instead; nested scopes keep the
// earliest deadline. A scope that starts its bound at the exit request waits like any call until
// one comes: an open whose request was lost is answered only after the worker's resend, and a
// bound running from the start would give it up just before, leaving the device's handle open.
class CleanupCalls
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Bound
    {
        fromNow,
        fromExitRequest
    };

    explicit CleanupCalls (int budgetMs, Bound bound = Bound::fromNow) : previous (current)
    {
        if (bound == Bound::fromExitRequest)
        {
            if (! previous.deadline.has_value() && ! previous.pendingBudgetMs.has_value())
                current.pendingBudgetMs = budgetMs;
            return;
        }
        const auto mine = Clock::now() + std::chrono::milliseconds (budgetMs);
        const auto outer = currentDeadline();
        current = { outer.has_value() ? std::min (*outer, mine) : mine, std::nullopt };
    }
    ~CleanupCalls() { current = previous; }
    CleanupCalls (const CleanupCalls&) = delete;
    CleanupCalls& operator= (const CleanupCalls&) = delete;

    // Empty while no bound runs on this thread; a bound waiting for the exit request starts here
    // once the caller has been asked to exit.
    static std::optional<Clock::time_point> currentDeadline()
    {
        if (! current.deadline.has_value() && current.pendingBudgetMs.has_value() && callerAskedToExit())
            current = { Clock::now() + std::chrono::milliseconds (*current.pendingBudgetMs), std::nullopt };
        return current.deadline;
    }
    // Whether the device calls on this thread ignore exit requests.
    static bool active() { return current.deadline.has_value() || current.pendingBudgetMs.has_value(); }

private:
    struct Scope
    {
        std::optional<Clock::time_point> deadline;
        std::optional<int> pendingBudgetMs;
    };
    inline static thread_local Scope current;
    const Scope previous;
};

// Opens a reader or writer on the device unless the caller was already told to exit. Once asked
// for, the handle is waited for across an exit request (within the clean-up's time from that
// request): a handle the device opened but that never arrived here could never be closed.
template <class Open>
RpcCallResult openTransferHandle (int cleanupWaitMs, Open&& open)
{
    if (callerAskedToExit())
        return { false, device_texts::aborted };
    const CleanupCalls finishing (cleanupWaitMs, CleanupCalls::Bound::fromExitRequest);
    return open();
}

template <class Future>
bool RpcDevice::waitForFuture (Future& future, std::optional<int> limitMs)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    for (;;)
    {
        const auto cleanupDeadline = CleanupCalls::currentDeadline();
        auto slice = std::chrono::milliseconds (100);
        if (cleanupDeadline.has_value())
            slice = std::clamp (std::chrono::duration_cast<std::chrono::milliseconds> (*cleanupDeadline - Clock::now()),
                                std::chrono::milliseconds (0), slice);
        const auto state = future.wait_for (slice);
        if (worker == nullptr)
            return false;
        if (cleanupDeadline.has_value())
        {
            if (state != std::future_status::ready && Clock::now() >= *cleanupDeadline)
                return false;
        }
        // Tested after every slice, so a thread told to exit leaves even when the answer is there.
        else if (! CleanupCalls::active() && callerAskedToExit())
        {
            return false;
        }
        if (limitMs.has_value() && Clock::now() - started > std::chrono::milliseconds (*limitMs))
            return false;
        if (state == std::future_status::ready)
            return true;
    }
}

template <class StartCall, class OnAnswer, class LogException>
RpcCallResult RpcDevice::awaitCall (StartCall&& startCall, OnAnswer&& onAnswer, LogException&& logException)
{
    try
    {
        auto future = startCall();
        if (! waitForFuture (future))
            return { false, device_texts::aborted };
        return onAnswer (future.get());
    }
    catch (const TextTooLongForDevice& e)
    {
        logException (e);
        return { false, e.what() };
    }
    catch (const std::exception& e)
    {
        logException (e);
        return { false, lastErrorText };
    }
}

template <class StartCall, class Out>
RpcCallResult RpcDevice::callBlocking (StartCall&& startCall, Out& out, BlockingKind kind)
{
    using Answer = std::decay_t<decltype (startCall().get())>;
    return awaitCall (
        std::forward<StartCall> (startCall),
        // Called within awaitCall; `kind` goes unused for answers without a status byte.
        [&] (Answer answer) -> RpcCallResult {
            RpcCallResult result { true, {} };
            if constexpr (hasStatusByte<Answer>)
            {
                if (kind != BlockingKind::passThrough && ! answerSucceeded (answer))
                {
                    result = { false, device_texts::deviceFailed };
                    if constexpr (requires { answer.message; })
                        if (kind == BlockingKind::statusWithMessage)
                            result.error = deviceText (answer.message);
                }
            }
            // Operations that hand out only the status byte take it as it came.
            if constexpr (std::is_same_v<Out, uint8_t>)
                out = answer.ok;
            else
                out = std::move (answer);
            return result;
        },
        [kind] (const std::exception& e) {
            if (kind == BlockingKind::passThrough)
                ferrin::log::error ("Unchecked async call exception: {}", e.what());
            else
                ferrin::log::error ("Async call exception: {}", e.what());
        });
}
} // namespace norvane::midi_rpc
