/*
 * Stands in for a device link by letting a script choose the fate of each request. invoke asks the
 * script for a reaction, logs the request unless it is refused, then answers it, parks it in the
 * held list or lets its callback die. Parked calls leave through answerHeld, dropHeld or stop. One
 * mutex guards the script, the settings and the lists, and reply callbacks run after it is
 * released. The worker begins stopped, so start must come before the first invoke.
 */
#include "testing/scripted_worker.h"

#include "device_link/message_factory.h"
#include "device_link/messages/all_messages.h"

namespace ferrin::testing
{
void ScriptedWorker::setScript (Script s)
{
    const std::lock_guard<std::mutex> guard (lock);
    script = std::move (s);
}

void ScriptedWorker::setSupportedCommands (std::vector<uint8_t> ids)
{
    const std::lock_guard<std::mutex> guard (lock);
    supportedCommands = std::move (ids);
}

void ScriptedWorker::setSendRawResult (bool result)
{
    const std::lock_guard<std::mutex> guard (lock);
    sendRawResult = result;
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedWorker::defaultReply (const Message& request) const
{
    if (request.id == norvane::MidiRpcPingRequest::commandId)
    {
        norvane::MidiRpcPingResponse::DeviceInfo info;
        info.deviceId = 1;
        {
            // Holds the lock just for the copy. It is not recursive, so callers must not already
            // hold it when the request is a ping.
            const std::lock_guard<std::mutex> guard (lock);
            info.supportedCommands = supportedCommands;
        }
        info.name = "Scripted device";
        return asReceived (norvane::MidiRpcPingResponse (info, request.getSeqNr()));
    }
    // Setting the top bit turns a request id into its reply id: 0x05 becomes 0x85.
    return replyWith (request, static_cast<uint8_t> (request.id | 0x80), { 1 });
}

bool ScriptedWorker::invoke (std::shared_ptr<Message> request, Reply callback)
{
    Reaction reaction;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! running)
            return false;
        // Runs under the lock, so a script must not call members that lock, such as requestCount.
        // With no script the reaction keeps its default, answer.
        if (script)
            reaction = script (*request);
        if (reaction.action == Action::refuse)
            return false;
        // Held and dropped requests are logged too; refused ones, and those sent while stopped,
        // are not.
        sent.push_back (request);
        if (reaction.action == Action::hold)
        {
            held.push_back ({ request, std::move (callback) });
            return true;
        }
    }
    if (reaction.action == Action::answer)
    {
        // The lock is free by now: defaultReply takes it for a ping, and the callback may call
        // invoke again.
        const auto reply = reaction.reply != nullptr ? reaction.reply : defaultReply (*request);
        callback (*reply);
    }
    // Dropped: the callback goes with this frame, uncalled.
    return true;
}

void ScriptedWorker::stop()
{
    // Outlives the guarded block, so the callbacks are destroyed after the unlock and whatever
    // their destruction triggers can use the worker.
    std::vector<Held> dropped;
    {
        const std::lock_guard<std::mutex> guard (lock);
        running = false;
        dropped.swap (held);
    }
}

void ScriptedWorker::start()
{
    const std::lock_guard<std::mutex> guard (lock);
    running = true;
}

void ScriptedWorker::setRawHandler (std::function<bool (const juce::MidiMessage&)> handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    rawHandler = std::move (handler);
}

bool ScriptedWorker::sendRaw (const juce::MidiMessage& message)
{
    std::function<bool (const juce::MidiMessage&)> handler;
    bool result = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Counts each attempt, whatever the result and even while stopped.
        ++rawMessages;
        handler = rawHandler;
        result = sendRawResult;
    }
    return handler ? handler (message) : result;
}

bool ScriptedWorker::isRunning()
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

std::vector<std::shared_ptr<norvane::MidiRpcMessage>> ScriptedWorker::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sent;
}

int ScriptedWorker::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (sent.size());
}

void ScriptedWorker::clearRequests()
{
    const std::lock_guard<std::mutex> guard (lock);
    sent.clear();
}

int ScriptedWorker::heldCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (held.size());
}

int ScriptedWorker::rawMessageCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return rawMessages;
}

void ScriptedWorker::answerHeld (const std::function<std::shared_ptr<Message> (const Message&)>& makeReply)
{
    std::vector<Held> calls;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Emptying the list first means a callback that issues another held request adds to the
        // member, not to the vector being looped over. makeReply must not return null, since its
        // result is dereferenced.
        calls.swap (held);
    }
    for (auto& call : calls)
        call.callback (*makeReply (*call.request));
}

void ScriptedWorker::dropHeld()
{
    // Declared before the guard so that it is destroyed after it, once the lock is free.
    std::vector<Held> dropped;
    const std::lock_guard<std::mutex> guard (lock);
    dropped.swap (held);
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedWorker::asReceived (const Message& built)
{
    return norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (built.data));
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedWorker::replyWith (const Message& request, uint8_t id, const std::vector<uint8_t>& payload)
{
    const auto seq = request.getSeqNr();
    std::vector<uint8_t> bytes (5 + payload.size());
    bytes[0] = 0x40; // a device sequence number of its own
    bytes[1] = 0x01;
    // The answered sequence number goes high byte first: 0x1234 is stored as 0x12, 0x34. The id
    // follows, and the payload starts at byte 5.
    bytes[2] = static_cast<uint8_t> (seq >> 8);
    bytes[3] = static_cast<uint8_t> (seq);
    bytes[4] = id;
    std::copy (payload.begin(), payload.end(), bytes.begin() + 5);
    return norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (bytes));
}
} // namespace ferrin::testing
