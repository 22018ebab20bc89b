#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrin::testing
{
// One way for the device to misbehave on one request.
struct Fault
{
    enum class Kind
    {
        noAnswer,        // the request is lost before the device: no state change, no answer
        lateAnswer,      // handled, answered after delayMs
        duplicateAnswer, // handled, answered twice
        handledTwice,    // handled twice, each answered under the request's seqNr, as by a device that took a
                         // resend for a new request (an open hands out two handles)
        wrongSeqNr,      // handled, answered with an answered seqNr that no call carries (request's XOR 0x8000)
        truncated,       // handled, the answer cut to keepPayloadBytes of payload
        oversized,       // handled; an answer carrying a counted block (Ping, ReadFileV2, DataReadPartial)
                         // declares extraBytes more than it sends, any other answer gets extraBytes of junk
                         // after its last field
        badCrc,          // a chunk written to the device arrives with a wrong CRC (the device refuses it as
                         // it would a corrupted chunk); a chunk read from it goes out with a wrong CRC;
                         // commands without a CRC are answered as usual
        refusal,         // not handled; refused with message (ok/status 0, OS upgrade write status 3); an
                         // answer without a status byte goes out with an empty payload
        portVanishes     // the request arrives and the front end's port (or connection) goes away, unanswered
    };

    Kind kind = Kind::noAnswer;
    int delayMs = 0;
    uint32_t keepPayloadBytes = 0;
    uint32_t extraBytes = 0;
    std::string message;

    static Fault noAnswer() { return { Kind::noAnswer, 0, 0, 0, {} }; }
    static Fault lateAnswer (int delayMs) { return { Kind::lateAnswer, delayMs, 0, 0, {} }; }
    static Fault duplicateAnswer() { return { Kind::duplicateAnswer, 0, 0, 0, {} }; }
    static Fault handledTwice() { return { Kind::handledTwice, 0, 0, 0, {} }; }
    static Fault wrongSeqNr() { return { Kind::wrongSeqNr, 0, 0, 0, {} }; }
    static Fault truncated (uint32_t keepPayloadBytes) { return { Kind::truncated, 0, keepPayloadBytes, 0, {} }; }
    static Fault oversized (uint32_t extraBytes) { return { Kind::oversized, 0, 0, extraBytes, {} }; }
    static Fault badCrc() { return { Kind::badCrc, 0, 0, 0, {} }; }
    static Fault refusal (std::string message = "Refused by the simulator") { return { Kind::refusal, 0, 0, 0, std::move (message) }; }
    static Fault portVanishes() { return { Kind::portVanishes, 0, 0, 0, {} }; }
};

const char* faultKindName (Fault::Kind kind);

// Faults by command id and occurrence. Occurrences count the requests of one command id received
// after the fault was added (resends count too), so "the next ping" is occurrence 1. Not locked:
// the simulator guards it.
class FaultPlan
{
public:
    static constexpr int everyOccurrence = -1;

    // `count` requests from `firstOccurrence` on get the fault; everyOccurrence for all of them.
    void add (uint8_t commandId, Fault fault, int firstOccurrence = 1, int count = 1);
    void clear();

    // Called once per received request; the fault that applies to it, if any (the earliest added
    // wins when several match).
    std::optional<Fault> next (uint8_t commandId);

private:
    struct Entry
    {
        uint8_t commandId;
        Fault fault;
        int64_t first; // absolute occurrence numbers of the command
        int64_t last;  // -1: open ended
    };

    std::vector<Entry> entries;
    int64_t seen[256] {};
};
} // namespace ferrin::testing
