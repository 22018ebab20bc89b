#pragma once

// The machinery every remote operation of RpcDevice is an instance of. Included only by the files
// that implement RpcDevice's operations.

#include <chrono>
#include <stdexcept>

#include "device_api/rpc_device.h"
#include "services/log.h"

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

// A device's own message; its bytes are not trusted to be valid UTF-8.
inline juce::String deviceText (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

template <class Request, class... Args>
void RpcDevice::invokeRequest (std::function<void (MidiRpcMessage&)> reply, Args&&... args)
{
    auto request = std::make_shared<Request> (std::forward<Args> (args)...);
    if (! isCommandSupported (request->id))
        throw std::runtime_error (device_texts::notSupported);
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

template <class Future>
bool RpcDevice::waitForFuture (Future& future, std::optional<int> limitMs)
{
    const auto started = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto state = future.wait_for (std::chrono::milliseconds (100));
        // Tested after every slice, so a thread told to exit leaves even when the answer is there.
        // A pool job's exit request sets only the job's flag, never the thread's.
        if (juce::Thread::currentThreadShouldExit() || currentPoolJobShouldExit() || worker == nullptr)
            return false;
        if (limitMs.has_value() && std::chrono::steady_clock::now() - started > std::chrono::milliseconds (*limitMs))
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
