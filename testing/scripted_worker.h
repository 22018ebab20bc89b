#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device_link/communication_worker.h"

namespace ferrin::testing
{
// A request worker without a transport, for testing what sits above one: each request is answered
// at once on the caller's thread, held for the test to answer or drop later, dropped (its reply
// function destroyed uncalled, as when a real worker gives up), or refused, as the script says.
class ScriptedWorker : public norvane::midi_rpc::CommunicationWorkerIfc
{
public:
    using Message = norvane::MidiRpcMessage;
    using Reply = std::function<void (Message&)>;

    enum class Action
    {
        answer,
        hold,
        drop,
        refuse
    };

    struct Reaction
    {
        Action action = Action::answer;
        std::shared_ptr<Message> reply; // for answer; nothing sends the default reply
    };

    using Script = std::function<Reaction (const Message& request)>;

    // Without a script every request is answered with defaultReply.
    void setScript (Script script);
    // The command ids a ping is answered with.
    void setSupportedCommands (std::vector<uint8_t> commandIds);
    void setSendRawResult (bool result);
    // Decides what each raw MIDI message's send returns, in place of setSendRawResult; called on
    // the sending thread without the worker's lock held.
    void setRawHandler (std::function<bool (const juce::MidiMessage&)> handler);

    // The default answer: Ping with the supported commands, anything else with a reply of the
    // request's response class whose first payload byte (the status of most replies) is 1.
    std::shared_ptr<Message> defaultReply (const Message& request) const;

    bool invoke (std::shared_ptr<Message> request, Reply callback) override;
    // Drops the held calls uncalled and refuses new ones until started again, as a real worker's
    // ending thread does.
    void stop() override;
    void start() override;
    bool sendRaw (const juce::MidiMessage& message) override;
    bool isRunning() override;
    bool isDeviceLost() override { return false; }

    std::vector<std::shared_ptr<Message>> requests() const;
    int requestCount() const;
    void clearRequests();
    int heldCount() const;
    int rawMessageCount() const;
    // Answers every held call with what `makeReply` returns for its request.
    void answerHeld (const std::function<std::shared_ptr<Message> (const Message& request)>& makeReply);
    void dropHeld();

    // The reply as a transport delivers it: bytes parsed into the generic message, then the
    // concrete class of its id.
    static std::shared_ptr<Message> asReceived (const Message& built);
    // A reply to the request with the given id and payload, as received.
    static std::shared_ptr<Message> replyWith (const Message& request, uint8_t id, const std::vector<uint8_t>& payload);

private:
    struct Held
    {
        std::shared_ptr<Message> request;
        Reply callback;
    };

    mutable std::mutex lock;
    Script script;
    std::vector<uint8_t> supportedCommands;
    bool sendRawResult = true;
    std::function<bool (const juce::MidiMessage&)> rawHandler;
    bool running = false;
    std::vector<std::shared_ptr<Message>> sent;
    std::vector<Held> held;
    int rawMessages = 0;
};
} // namespace ferrin::testing
