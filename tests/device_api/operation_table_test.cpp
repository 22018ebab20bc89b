/*
 * Runs each row of the operation table through its blocking and its asynchronous form against a
 * scripted device. A test takes its row from GetParam, scripts how the worker reacts to a request,
 * makes the calls and compares results, sent requests and captured log. One test covers answers
 * that succeed or refuse, one the support gate that ends a call before it reaches the worker, and
 * one the ways a call can fail after that gate. An operation added to the table is covered without
 * a new test.
 */
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "scripted_device.h"
#include "testing/log_capture.h"

using namespace device_api_tests;
using ferrin::testing::ScriptedWorker;

namespace
{
// The text the async form throws (or its future holds), or empty when it completed.
std::string asyncFailure (const OperationRow& row, RpcDeviceIfc& device)
{
    // A dropped promise arrives as std::future_error and a bad answer as std::runtime_error; both
    // are caught through their common base, so callers compare only the text.
    try
    {
        row.asyncAndGet (device);
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

class OperationTable : public ::testing::TestWithParam<OperationRow>
{
protected:
    ferrin::testing::ScopedLogCapture log;
};
} // namespace

TEST_P (OperationTable, AnAnswerIsTurnedIntoTheResultOfTheOperationsKind)
{
    const auto& row = GetParam();
    ScriptedDevice scripted;
    for (const bool succeed : { true, false })
    {
        SCOPED_TRACE (succeed ? "device succeeds" : "device refuses");
        scripted.worker->clearRequests();
        scripted.worker->setScript ([&] (const MidiRpcMessage& request) { return Reaction { Action::answer, row.reply (request, succeed) }; });

        const auto outcome = row.blocking (*scripted.device);

        // Read before the asynchronous call further down, which sends a request of its own; the
        // count of 1 belongs to the blocking call alone.
        const auto sent = scripted.worker->requests();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0]->id, row.commandId);
        // For a passThrough operation a refusal is part of the answer: the result stays ok with an
        // empty error, and the caller has to look at the data.
        if (succeed || row.kind == Kind::passThrough)
        {
            EXPECT_TRUE (outcome.result.ok);
            EXPECT_EQ (outcome.result.error, "");
        }
        else
        {
            EXPECT_FALSE (outcome.result.ok);
            EXPECT_EQ (outcome.result.error, row.kind == Kind::statusWithMessage ? refusalText : "Device failed with operation");
        }
        if (outcome.status.has_value())
            EXPECT_EQ (*outcome.status, succeed ? 1 : 0) << "the out parameter holds the answer whatever the result";
        // The asynchronous form does not judge the answer. It completes without an exception even
        // when the device refused.
        EXPECT_EQ (asyncFailure (row, *scripted.device), "");
    }
}

TEST_P (OperationTable, ACommandTheDeviceDidNotListIsNeverSent)
{
    const auto& row = GetParam();
    if (row.supportTest)
    {
        ScriptedDevice everything;
        EXPECT_TRUE (row.supportTest (*everything.device));
    }

    // One id is left out at a time, so a support test that needs several ids has to fail for each
    // of them alone.
    for (const auto missing : row.supportIds)
    {
        SCOPED_TRACE (missing);
        ScriptedDevice scripted (everyCommandIdExcept (missing));
        if (row.supportTest)
            EXPECT_FALSE (row.supportTest (*scripted.device));
        if (missing != row.commandId)
            continue; // a three-id test: this operation itself still goes out

        log.sink().clear();
        EXPECT_EQ (asyncFailure (row, *scripted.device), "Operation not supported by this device and OS version.");
        const auto outcome = row.blocking (*scripted.device);
        EXPECT_FALSE (outcome.result.ok);
        // The two forms report the same failure differently: the asynchronous one throws the
        // cause, the blocking one returns this general text and leaves the cause to the log.
        EXPECT_EQ (outcome.result.error, "Connection failed");
        EXPECT_TRUE (log.contains (spdlog::level::err, row.exceptionLogPrefix + "Operation not supported by this device and OS version."));
        EXPECT_EQ (scripted.worker->requestCount(), 0);
    }
}

TEST_P (OperationTable, AFailedCallEndsWithTheLastErrorTextAndItsCauseInTheLog)
{
    const auto& row = GetParam();
    struct Failure
    {
        const char* what;
        std::function<Reaction (const MidiRpcMessage&)> react;
        std::string cause;
        // False where the cause does not arrive as a std::runtime_error, which selects the row's
        // other log prefix if it has one.
        bool runtimeError = true;
    };
    const std::vector<Failure> failures {
        { "answer of another class",
          [] (const MidiRpcMessage& request) {
              // The raw twin of a sample answer, or any answer for the others: never the right class.
              const auto otherId = static_cast<uint8_t> (request.id == 0x01 ? 0x82 : 0x81);
              return Reaction { Action::answer, ScriptedWorker::replyWith (request, otherId, { 1 }) };
          },
          "No valid response" },
        { "empty message of a stopping worker",
          [] (const MidiRpcMessage&) { return Reaction { Action::answer, std::make_shared<MidiRpcMessage> (uint8_t { 0 }) }; },
          "No valid response" },
        { "call given up", [] (const MidiRpcMessage&) { return Reaction { Action::drop, {} }; }, brokenPromiseText(), false },
        { "request refused", [] (const MidiRpcMessage&) { return Reaction { Action::refuse, {} }; }, "Could not invoke rpc" },
    };

    // One device goes through all the failures, so a failed call must also leave it fit for the
    // next.
    ScriptedDevice scripted;
    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.what);
        scripted.worker->setScript (failure.react);
        log.sink().clear();

        EXPECT_EQ (asyncFailure (row, *scripted.device), failure.cause);
        const auto outcome = row.blocking (*scripted.device);
        EXPECT_FALSE (outcome.result.ok);
        EXPECT_EQ (outcome.result.error, "Connection failed");
        // Only "call given up" can take otherExceptionLogPrefix, and only in rows where that
        // prefix is not empty.
        const auto& prefix = failure.runtimeError || row.otherExceptionLogPrefix.empty() ? row.exceptionLogPrefix : row.otherExceptionLogPrefix;
        EXPECT_TRUE (log.contains (spdlog::level::err, prefix + failure.cause));
    }
}

INSTANTIATE_TEST_SUITE_P (EveryOperation, OperationTable, ::testing::ValuesIn (operationTable()),
                          [] (const ::testing::TestParamInfo<OperationRow>& row) { return rowTestName (row.param, row.index); });
