#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_link/messages/all_messages.h"
#include "testing/device_simulator/device_simulator.h"

namespace simulator_test
{
using Bytes = std::vector<uint8_t>;

// "00 1F a0" -> { 0x00, 0x1F, 0xA0 }; blanks and '|' separate nothing.
inline Bytes hex (const std::string& text)
{
    Bytes out;
    std::string digits;
    for (const char c : text)
        if (std::isxdigit (static_cast<unsigned char> (c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back (static_cast<uint8_t> (std::stoi (digits.substr (i, 2), nullptr, 16)));
    return out;
}

// The characters of a cstring field, its 0 byte included.
inline Bytes cstr (const std::string& text)
{
    Bytes out (text.begin(), text.end());
    out.push_back (0);
    return out;
}

inline Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Sends the request's bytes to the device and parses its one immediate answer as Response.
template <class Response>
typename Response::Data ask (ferrin::testing::DeviceSimulator& sim, const norvane::MidiRpcMessage& request)
{
    const auto outcome = sim.respondTo (request.data);
    EXPECT_EQ (outcome.replies.size(), 1u) << "command " << int (request.id);
    if (outcome.replies.empty())
        return {};
    const auto generic = norvane::createGenericRpcMessage (outcome.replies.front().bytes);
    EXPECT_EQ (generic->id, Response::commandId);
    EXPECT_EQ (generic->getAnsweredSeqNr(), request.getSeqNr());
    return Response (*generic).getData();
}
} // namespace simulator_test

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "device_link/message_factory.h"
#include "device_link/rpc_worker.h"
#include "testing/message_pump.h"

namespace simulator_test
{
// What became of one call queued on a worker: answered (with which message), or destroyed uncalled.
// The callback shares the record, so a late answer after the test stopped waiting is harmless.
class CallRecorder
{
public:
    std::function<void (norvane::MidiRpcMessage&)> callback()
    {
        auto onDestroyed = std::shared_ptr<void> (nullptr, [s = shared] (void*) { s->destroyed = true; });
        return [s = shared, onDestroyed] (norvane::MidiRpcMessage& response) {
            const std::lock_guard<std::mutex> hold (s->lock);
            // Keep the concrete class: re-parse the bytes the worker handed over.
            s->answer = norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (response.data));
            ++s->calls;
        };
    }

    template <class Response> std::optional<typename Response::Data> record() const
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        const auto* typed = dynamic_cast<const Response*> (shared->answer.get());
        if (typed == nullptr)
            return std::nullopt;
        return typed->getData();
    }
    uint16_t answeredSeqNr() const
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        return shared->answer == nullptr ? 0 : shared->answer->getAnsweredSeqNr();
    }
    int calls() const { return shared->calls; }
    bool destroyed() const { return shared->destroyed; }

private:
    struct Shared
    {
        std::mutex lock;
        std::shared_ptr<norvane::MidiRpcMessage> answer;
        std::atomic<int> calls { 0 };
        std::atomic<bool> destroyed { false };
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// Queues the request and waits (running the message loop, which the MIDI port check needs) until
// it is answered; the record, or nothing when no answer of that class came in time.
template <class Response>
std::optional<typename Response::Data> call (norvane::midi_rpc::CommunicationWorkerIfc& worker, std::shared_ptr<norvane::MidiRpcMessage> request,
                                             int timeoutMs = 5000)
{
    CallRecorder recorder;
    if (! worker.invoke (std::move (request), recorder.callback()))
        return std::nullopt;
    ferrin::testing::pumpUntil ([&] { return recorder.calls() > 0 || recorder.destroyed(); }, timeoutMs);
    return recorder.record<Response>();
}
} // namespace simulator_test
