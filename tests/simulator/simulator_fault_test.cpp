// Every fault of the plan as the request worker sees it (the port vanishing is shown per front end
// in simulator_front_end_test.cpp).

#include "simulator_test_support.h"
#include "testing/log_capture.h"
#include "testing/worker_timings.h"

using namespace simulator_test;
using namespace norvane;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::ScopedLogCapture;

namespace
{
const Bytes abc { 'a', 'b', 'c' };

// What a case's settled and check may look at. It holds references to objects of one loop pass, so
// it must not outlive that pass.
struct Observed
{
    const CallRecorder& call;
    DeviceSimulator& sim;
    ScopedLogCapture& log;
    uint16_t seqNr; // of the request
};

// One fault with the request that meets it. The test builds the request, sets the fault for count
// requests, sends, polls settled, and then runs check once.
struct FaultCase
{
    const char* name;
    Fault fault;
    int count;
    // The request to send, given the reader and writer handles the set-up opened.
    std::function<std::shared_ptr<MidiRpcMessage> (uint32_t reader, uint32_t writer)> request;
    // Something that becomes true once the fault has fully played out.
    std::function<bool (const Observed&)> settled;
    std::function<void (const Observed&)> check;
    // The product's pacing, unless the case needs a resend or a give-up.
    norvane::midi_rpc::RpcWorkerTiming timing = ferrin::testing::answeredCalls;
};

// The first send goes unanswered and the resend must be answered: a second before the resend,
// and a second for its answer to arrive before another resend.
constexpr norvane::midi_rpc::RpcWorkerTiming recoveredByAResend { 5, 1000, 4 };
// Nothing is ever answered: four sends, given up quickly.
constexpr norvane::midi_rpc::RpcWorkerTiming quickGiveUp { 1, 30, 4 };

// True at the first callback, so a case whose last event comes after that callback has to wait for
// something else, as the late and duplicate answers wait for a log line.
bool answered (const Observed& o) { return o.call.calls() > 0; }

std::shared_ptr<MidiRpcMessage> ping (uint32_t, uint32_t) { return std::make_shared<MidiRpcPingRequest>(); }
std::shared_ptr<MidiRpcMessage> readAbc (uint32_t reader, uint32_t) { return std::make_shared<MidiRpcFsSampleReadFileV2Request> (reader, 3, 0); }

std::vector<FaultCase> cases()
{
    return {
        { "no answer once: resent and answered", Fault::noAnswer(), 1, ping, answered,
          [] (const Observed& o) {
              EXPECT_EQ (o.call.calls(), 1);
              EXPECT_TRUE (o.log.contains (spdlog::level::info, "RPC RESEND #1"));
              const auto requests = o.sim.requests();
              ASSERT_EQ (requests.size(), 2u);
              EXPECT_EQ (requests[0].fault, Fault::Kind::noAnswer);
              EXPECT_FALSE (requests[0].answered);
              // The resend carries the sequence number of the first send; both requests belong to
              // one call.
              EXPECT_EQ (requests[1].seqNr, o.seqNr);
              EXPECT_TRUE (requests[1].answered);
          },
          recoveredByAResend },
        // The give-up may come before a starved simulator has taken the last send from its link.
        { "no answer ever: given up", Fault::noAnswer(), FaultPlan::everyOccurrence, ping,
          [] (const Observed& o) { return o.call.destroyed() && o.sim.requestCount (0x01) >= 4; },
          [] (const Observed& o) {
              // The caller's callback is never run, and the give-up shows as its destruction.
              // settled waits for at least four sends, so asking for exactly four here rejects a
              // fifth.
              EXPECT_EQ (o.call.calls(), 0);
              EXPECT_TRUE (o.log.contains (spdlog::level::warn, "Discarding RPC"));
              EXPECT_EQ (o.sim.requestCount (0x01), 4);
          },
          quickGiveUp },
        // Late well past the resend and its answer, even when a loaded machine stretches the worker's
        // counted second before the resend to several: the late answer must come after the resend's.
        { "late answer: the resend is answered, the other answer finds nobody", Fault::lateAnswer (12000), 1, ping,
          [] (const Observed& o) { return o.log.sink().anyContaining ("RPC queue empty! Unexpected RPC msg!"); },
          [] (const Observed& o) {
              // Two requests but one callback: the resend's answer empties the queue, and the
              // first answer, 12 seconds late, finds no call to match.
              EXPECT_EQ (o.call.calls(), 1);
              EXPECT_EQ (o.sim.requestCount (0x01), 2);
          },
          recoveredByAResend },
        { "duplicate answer: one callback, one unexpected message", Fault::duplicateAnswer(), 1, ping,
          [] (const Observed& o) { return o.log.sink().anyContaining ("RPC queue empty! Unexpected RPC msg!"); },
          [] (const Observed& o) {
              EXPECT_EQ (o.call.calls(), 1);
              // One request, so the second message is the device's repeat and not the answer to a
              // resend.
              EXPECT_EQ (o.sim.requestCount (0x01), 1);
          } },
        { "wrong sequence number: unmatched, then the resend is answered", Fault::wrongSeqNr(), 1, ping, answered,
          [] (const Observed& o) {
              EXPECT_EQ (o.call.calls(), 1);
              EXPECT_EQ (o.call.answeredSeqNr(), o.seqNr);
              // The wrong number is the right one with its top bit flipped: 5 would be answered as
              // 32773. The call must stay active, shown by its number in the list, until the
              // resend's answer completes it.
              EXPECT_TRUE (o.log.contains (spdlog::level::warn, "Unhandled RPC response (Response to SeqNr " + std::to_string (o.seqNr ^ 0x8000) + "). Active SeqNrs: [" + std::to_string (o.seqNr) + " ]"));
          },
          recoveredByAResend },
        { "truncated: missing fields read as nothing", Fault::truncated (1), 1, ping, answered,
          [] (const Observed& o) {
              const auto info = o.call.record<MidiRpcPingResponse>();
              ASSERT_TRUE (info);
              // The device id still arrives and the other fields come out empty, so a short answer
              // completes the call instead of leaving it waiting.
              EXPECT_EQ (info->deviceId, ferrin::testing::SimulatorConfig().deviceId);
              EXPECT_TRUE (info->supportedCommands.empty());
              EXPECT_EQ (info->name, "");
          } },
        { "oversized: a declared block far beyond the bytes is capped", Fault::oversized (0x7FFFFF00), 1, readAbc, answered,
          [] (const Observed& o) {
              const auto chunk = o.call.record<MidiRpcFsSampleReadFileV2Response>();
              ASSERT_TRUE (chunk);
              // The three real bytes are kept and exactly maxBlockZeroFill more follow, so a false
              // length near two gigabytes does not decide how much is allocated. The CRC then
              // exposes the padding.
              EXPECT_EQ (chunk->data.size(), 3u + static_cast<size_t> (maxBlockZeroFill));
              EXPECT_TRUE (std::equal (abc.begin(), abc.end(), chunk->data.begin()));
              EXPECT_NE (crc32Of (chunk->data), chunk->crc);
          } },
        { "bad CRC on a read: the data do not match the CRC", Fault::badCrc(), 1, readAbc, answered,
          [] (const Observed& o) {
              const auto chunk = o.call.record<MidiRpcFsSampleReadFileV2Response>();
              ASSERT_TRUE (chunk);
              // ok is 1 and the bytes are right, so comparing the CRC is what reveals this fault
              // to a caller.
              EXPECT_EQ (chunk->ok, 1);
              EXPECT_EQ (chunk->data, abc);
              EXPECT_NE (crc32Of (chunk->data), chunk->crc);
          } },
        { "bad CRC on a write: refused, may be sent again, nothing written", Fault::badCrc(), 1,
          [] (uint32_t, uint32_t writer) { return std::make_shared<MidiRpcFsSampleWriteFileV2Request> (writer, 0, abc.data(), 3u); }, answered,
          [] (const Observed& o) {
              const auto written = o.call.record<MidiRpcFsSampleWriteFileV2Response>();
              ASSERT_TRUE (written);
              EXPECT_EQ (written->ok, 0);
              EXPECT_EQ (written->message, "Checksum mismatch");
              EXPECT_TRUE (written->retry);
              // The refused write left none of the 3 announced bytes, so closing fails and /w
              // never appears. Observed carries no handles, hence the literal 2: the set-up has to
              // open the reader first and the writer second.
              const auto closed = ask<MidiRpcFsSampleCloseFileWriterResponse> (o.sim, MidiRpcFsSampleCloseFileWriterRequest (2, 3));
              EXPECT_EQ (closed.ok, 0);
              EXPECT_FALSE (o.sim.sampleFile ("/w"));
          } },
        { "refusal: the device says no and changes nothing", Fault::refusal ("busy"), 1,
          [] (uint32_t, uint32_t) { return std::make_shared<MidiRpcDataClearRequest> ("/projects/1"); }, answered,
          [] (const Observed& o) {
              const auto cleared = o.call.record<MidiRpcDataClearResponse>();
              ASSERT_TRUE (cleared);
              EXPECT_EQ (cleared->ok, 0);
              EXPECT_EQ (cleared->message, "busy");
              // The slot is set up readable and writable, so the refusal comes from the fault and
              // not from its permissions.
              EXPECT_EQ (o.sim.slot ("/projects/1")->content, abc);
          } },
    };
}
} // namespace

TEST (SimulatorFaultsThroughWorker, EachFaultIsSeenByTheWorker)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        ScopedLogCapture log;
        DeviceSimulator sim;
        sim.putSampleFile ("/a", abc);
        sim.setSlot ("/projects", 1, { "P", abc, ferrin::testing::SimulatedSlot::readable | ferrin::testing::SimulatedSlot::writable, true });
        const auto reader = ask<MidiRpcFsSampleOpenFileForReadResponse> (sim, MidiRpcFsSampleOpenFileForReadRequest ("/a")).handle;
        const auto writer = ask<MidiRpcFsSampleOpenFileForWriteResponse> (sim, MidiRpcFsSampleOpenFileForWriteRequest ("/w", 3)).handle;
        // The two opening requests must not count: the checks expect the case's own request at
        // index 0.
        sim.clearRequestLog();

        // Declared after sim, so the worker is destroyed before the device it talks to.
        auto worker = sim.connectDirect (c.timing);
        const auto request = c.request (reader, writer);
        // The fault has to be in place before invoke, or the simulator could answer the request
        // normally first.
        sim.addFault (request->id, c.fault, 1, c.count);
        CallRecorder recorder;
        ASSERT_TRUE (worker->invoke (request, recorder.callback()));
        const Observed observed { recorder, sim, log, request->getSeqNr() };
        // A minute leaves room for the late answer, which takes 12 seconds by itself.
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return c.settled (observed); }, 60000));
        c.check (observed);
    }
}
