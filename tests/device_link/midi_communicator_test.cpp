/*
 * Runs MidiCommunicator against virtual MIDI ports and checks opening, sending, receiving,
 * unplugging, closing and shutdown, as well as the order in which locks and callbacks meet. The
 * fixture installs an ObservingBackend, creates one port pair and attaches a ScriptedResponder to
 * its device end. What the transport sends arrives at that responder; what the tests inject at the
 * pair comes back through the transport's input callback to a CollectingListener. Delivery is
 * awaited by polling, and tests that could hang run the risky call on a second thread while the
 * test thread pumps messages.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "device_link/midi_communicator.h"
#include "device_link/midi_rpc_exception.h"
#include "device_link/sysex_frame.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/scripted_responder.h"

using namespace norvane::midi_rpc;
using ferrin::testing::pumpUntil;
using ferrin::testing::ScriptedResponder;
using ferrin::testing::waitUntil;

namespace
{
// Virtual ports that let a test see when an input callback has begun and act while the
// transport lists its ports.
class ObservingBackend : public MidiPortBackend
{
public:
    // The hook runs before the list is read, so a test can act while the caller is still in the
    // middle of listing ports.
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override
    {
        // Calling an empty std::function throws, and tests that don't use the hook leave it empty.
        if (onListInputs)
            onListInputs();
        return ports.getAvailableInputs();
    }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return ports.getAvailableOutputs(); }

    // The virtual port gets the address of the counting callback instead of the transport's own,
    // so each whole message passes through the counter first. The pointers are filled in before
    // the port learns of the callback, so it can't run with a null target.
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        // Allocated on the heap because the port keeps the address of the callback member, which
        // must not move when the result is returned.
        auto observed = std::make_unique<ObservedInput>();
        observed->callback.target = callback;
        observed->callback.entered = &callbacksEntered;
        observed->inner = ports.openInput (identifier, &observed->callback);
        // An input that can't be opened must reach the transport as a null port; a wrapper around
        // nothing would look like success and fail in start().
        if (observed->inner == nullptr)
            return {};
        return observed;
    }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override { return ports.openOutput (identifier); }

    VirtualMidiPortBackend ports;
    // Atomic because callbacks raise it on whichever thread delivers the message while a test
    // polls it.
    std::atomic<int> callbacksEntered { 0 };
    std::function<void()> onListInputs; // set only while no listing runs

private:
    struct CountingCallback : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            // Counted before forwarding, so the number rises even when the transport's callback
            // then blocks on its lock. The two lock-order tests rely on this to know that a
            // callback is under way.
            ++*entered;
            target->handleIncomingMidiMessage (source, message);
        }
        // Passed on without counting: callbacksEntered stands for whole messages only.
        void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int size, double time) override
        {
            target->handlePartialSysexMessage (source, data, size, time);
        }
        juce::MidiInputCallback* target = nullptr;
        std::atomic<int>* entered = nullptr;
    };
    struct ObservedInput : MidiInputPort
    {
        juce::MidiDeviceInfo getDeviceInfo() const override { return inner->getDeviceInfo(); }
        void start() override { inner->start(); }
        void stop() override { inner->stop(); }
        CountingCallback callback;
        std::unique_ptr<MidiInputPort> inner; // destroyed first: it waits for the callback above
    };
};

// Records the sequence number of each message in order of arrival. Messages may arrive on another
// thread than the test's, so the list is guarded by a mutex and read through received().
struct CollectingListener : RpcCommunicatorIfc::Listener
{
    void onMessage (norvane::MidiRpcMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Stored before the possible throw, so a message whose handling fails still counts as
        // received.
        seqNrs.push_back (message.getSeqNr());
        if (throwOnNext)
        {
            // Cleared first, so exactly one message fails and the next is handled normally. The
            // guard releases the mutex as the exception leaves.
            throwOnNext = false;
            throw std::runtime_error ("listener failed");
        }
    }
    // Returns a copy made under the lock, which the caller can compare while further messages come
    // in.
    std::vector<uint16_t> received() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return seqNrs;
    }
    // Mutable so that the const received() can lock it.
    mutable std::mutex lock;
    std::vector<uint16_t> seqNrs;
    bool throwOnNext = false;
};

// Builds an invocation as a caller of send() would. The message constructor draws a new sequence
// number, and the invocation's own seqNr has to repeat it.
std::shared_ptr<RpcInvocation> invocationOf (uint8_t id, std::vector<uint8_t> payload = {})
{
    auto call = std::make_shared<RpcInvocation>();
    call->message = std::make_shared<norvane::MidiRpcMessage> (id);
    // With no payload the size is 0 and the message stays a bare five-byte header.
    call->message->writeBlock (payload.data(), static_cast<int> (payload.size()));
    call->seqNr = call->message->getSeqNr();
    return call;
}

// Gives the bytes that sendMessageAsSysex produces for a message, by sending it to a port that
// only stores them. Tests use it both as the expected frame and as raw material for damaged ones.
std::vector<uint8_t> frameOf (const norvane::MidiRpcMessage& message)
{
    struct Capture : MidiOutputPort
    {
        // Replaces rather than appends, so only the last message sent to the port is kept.
        void sendMessageNow (const juce::MidiMessage& m) override { bytes.assign (m.getRawData(), m.getRawData() + m.getRawDataSize()); }
        std::vector<uint8_t> bytes;
    } port;
    {
        // The stream lives in its own scope, so it has ended before the stored bytes are read.
        MidiOutputStream stream (&port);
        sendMessageAsSysex (stream, message);
    }
    return port.bytes;
}

// A lock-order fault shows as two threads waiting for each other: fail loudly instead of hanging.
void finishOrAbort (std::thread& thread, const std::atomic<bool>& finished, const char* what)
{
    // Pumps the message loop instead of just sleeping, because the other thread may need the
    // message thread to get on.
    if (! pumpUntil ([&] { return finished.load(); }, 10000))
    {
        std::fprintf (stderr, "Deadlock: %s did not finish\n", what);
        // A failed expectation would not help here: join() would hang, and destroying a thread
        // that has not been joined terminates the process without a useful text.
        std::abort();
    }
    thread.join();
}

// Members are destroyed in reverse order, so the declaration order matters: the responder goes
// before the pair it refers to, and the pair before the backend. Tests create the transport as a
// local, so it goes before all of them.
class MidiCommunicatorTest : public ::testing::Test
{
protected:
    // The constructor already opens both ports, so tests need no open() call before sending.
    std::unique_ptr<MidiCommunicator> makeTransport() { return std::make_unique<MidiCommunicator> (pair->getInputInfo(), pair->getOutputInfo()); }

    std::shared_ptr<ObservingBackend> backend = std::make_shared<ObservingBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<VirtualMidiPortPair> pair = backend->ports.createPortPair ("Norvane Device");
    ScriptedResponder responder { *pair };
    ferrin::testing::ScopedLogCapture log;
};
} // namespace

TEST_F (MidiCommunicatorTest, OpenFailuresThrowRuntimeErrorsWithTheirTextsAndLeaveNoPortOpen)
{
    // Each pair is marked in use as a whole. Taking the input from one pair and the output from
    // the other lets a case block one direction alone.
    auto other = backend->ports.createPortPair ("Other Device");
    const auto in = pair->getInputInfo();
    const auto out = pair->getOutputInfo();

    struct Case
    {
        const char* what;
        juce::MidiDeviceInfo input, output;
        bool inputInUse, outputInUse;
        const char* text;
        const char* errorLine;
    };
    // A port is found only when identifier and name both match: the right name with "nope" fails,
    // and so does the right identifier with "Renamed". A null errorLine means that the log isn't
    // checked for that case.
    const std::vector<Case> cases {
        { "unknown input", { in.name, "nope" }, out, false, false, "Cannot find requested MidiInput port.", nullptr },
        { "input name differs", { "Renamed", in.identifier }, out, false, false, "Cannot find requested MidiInput port.", nullptr },
        { "unknown output", in, { out.name, "nope" }, false, false, "Cannot find requested MidiOutput port.", nullptr },
        { "input in use", in, other->getOutputInfo(), true, false, "Could not open MIDI input. May be in use by another application.", "Failed to open MIDI input" },
        { "output in use", in, other->getOutputInfo(), false, true, "Could not open MIDI output. May be in use by another application.", "Failed to open MIDI output" },
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, so an error line from an earlier one can't satisfy the check
        // below.
        log.sink().clear();
        // Both flags are written in each round, which also undoes what the previous case set.
        pair->setInUse (c.inputInUse);
        other->setInUse (c.outputInUse);
        try
        {
            MidiCommunicator transport (c.input, c.output);
            ADD_FAILURE() << c.what << ": no exception";
        }
        catch (const std::runtime_error& e)
        {
            // Caught as std::runtime_error and then checked for the derived type, so callers may
            // catch either.
            EXPECT_NE (dynamic_cast<const MidiRpcException*> (&e), nullptr) << c.what;
            EXPECT_STREQ (e.what(), c.text) << c.what;
        }
        if (c.errorLine != nullptr)
            EXPECT_TRUE (log.contains (spdlog::level::err, c.errorLine)) << c.what;
        // With a blocked output this also catches an input that was opened and then left behind
        // when the constructor threw.
        EXPECT_EQ (pair->getOpenInputCount() + pair->getOpenOutputCount() + other->getOpenOutputCount(), 0) << c.what;
    }
}

TEST_F (MidiCommunicatorTest, OpeningTwiceLeavesOnePortEachAndTheTimerRunning)
{
    auto transport = makeTransport();
    // This is the second opening, since the constructor did the first. That is why each "Opening"
    // line is expected twice below while only one port of each kind stays open.
    transport->open();
    EXPECT_EQ (pair->getOpenInputCount(), 1);
    EXPECT_EQ (pair->getOpenOutputCount(), 1);
    EXPECT_TRUE (transport->isTimerRunning());
    EXPECT_TRUE (transport->isConnected());

    const auto in = pair->getInputInfo();
    const auto out = pair->getOutputInfo();
    EXPECT_EQ (log.count ("Opening MIDI input: name=Norvane Device, identifier=" + in.identifier.toStdString()), 2);
    EXPECT_EQ (log.count ("Opening MIDI output: name=Norvane Device, identifier=" + out.identifier.toStdString()), 2);

    auto call = invocationOf (0x07);
    transport->send (*call);
    EXPECT_EQ (responder.receivedCount(), 1); // one output, so one frame
}

TEST_F (MidiCommunicatorTest, SendFramesTheMessageOnceAndCountsTheSend)
{
    auto transport = makeTransport();
    // SysEx data bytes carry seven bits, so 0x80 and 0xFF can't travel as they are and put the
    // packing to use, next to the limits 0x00 and 0x7F.
    auto call = invocationOf (0x21, { 0x00, 0x80, 0xFF, 0x7F });
    // Set to a non-zero value so that the check below shows send() resetting it.
    call->waited = std::chrono::milliseconds (1234);
    transport->send (*call);
    EXPECT_EQ (call->sendCount, 1);
    EXPECT_EQ (call->waited.count(), 0);
    ASSERT_EQ (responder.receivedFrames().size(), 1u);
    EXPECT_EQ (responder.receivedFrames()[0], frameOf (*call->message));

    // An invocation that was given no message is passed over: nothing goes out and its send count
    // stays 0.
    RpcInvocation empty;
    transport->send (empty);
    EXPECT_EQ (empty.sendCount, 0);
    EXPECT_EQ (responder.receivedFrames().size(), 1u);

    EXPECT_TRUE (transport->sendRaw (juce::MidiMessage::noteOn (1, 60, 0.5f)));
    ASSERT_EQ (responder.receivedFrames().size(), 2u);
    // Raw messages go out unframed. Channel 1 gives status 0x90, and velocity 0.5 becomes 0.5 *
    // 127 = 63.5, rounded to 64.
    EXPECT_EQ (responder.receivedFrames()[1], (std::vector<uint8_t> { 0x90, 60, 64 }));
}

TEST_F (MidiCommunicatorTest, ReceivedFramesReachTheListenersAndBadOnesAreDroppedWithAnErrorLine)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    listener.throwOnNext = true;
    responder.send (*ScriptedResponder::makeMessage (0x0101, 0, 0x81));
    // Waiting here makes sure the one failing message is finished before others are injected.
    ASSERT_TRUE (waitUntil ([&] { return log.contains (spdlog::level::err, "Dropped a received MIDI message: listener failed"); }));

    pair->sendToComputer (juce::MidiMessage::noteOn (1, 60, 0.5f)); // not SysEx: ignored without a line
    // A complete SysEx message with a different maker id. Its 0x7B is the 123 of the error line
    // below, where 122 (0x7A) was expected; the position 2 is counted from 0 after the 0xF0.
    const uint8_t otherMaker[] = { 0xF0, 0x00, 0x21, 0x7B, 0x10, 0x00, 0x01, 0x02, 0xF7 };
    pair->sendToComputer (juce::MidiMessage (otherMaker, sizeof (otherMaker)));
    responder.send (*ScriptedResponder::makeMessage (0x0102, 0, 0x81));

    // Both numbers are expected: 0x0101 was recorded before the listener threw, and 0x0102 shows
    // that neither the exception nor the foreign frame stopped reception.
    ASSERT_TRUE (waitUntil ([&] { return listener.received().size() == 2; }));
    EXPECT_EQ (listener.received(), (std::vector<uint16_t> { 0x0101, 0x0102 }));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Malformed package detected on byte 2. 123 expected 122"));
}

TEST_F (MidiCommunicatorTest, UnpluggingTurnsIsConnectedFalseWithoutALogLine)
{
    auto transport = makeTransport();
    EXPECT_TRUE (transport->isConnected());
    const auto linesBefore = log.sink().lines().size();

    pair->setPresent (false);
    // The connection state follows a timer whose callbacks run on the message thread, so the loop
    // has to be pumped for the change to be seen.
    EXPECT_TRUE (pumpUntil ([&] { return ! transport->isConnected(); }));
    EXPECT_EQ (log.sink().lines().size(), linesBefore);

    // An open transport keeps checking, so connected follows the port.
    pair->setPresent (true);
    EXPECT_TRUE (pumpUntil ([&] { return transport->isConnected(); }));
}

TEST_F (MidiCommunicatorTest, AfterCloseNothingIsSentOrReceivedUntilOpenedAgain)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    transport->close();
    EXPECT_TRUE (log.contains (spdlog::level::info, "Closing connection."));
    EXPECT_EQ (pair->getOpenInputCount() + pair->getOpenOutputCount(), 0);
    // close() leaves the timer running, unlike shutdown(), so the transport can be opened again.
    EXPECT_TRUE (transport->isTimerRunning());

    auto call = invocationOf (0x07);
    // Sending while closed neither throws nor counts as a send, so the same invocation can be sent
    // after reopening.
    transport->send (*call);
    EXPECT_EQ (call->sendCount, 0);
    EXPECT_FALSE (transport->isConnected());
    EXPECT_FALSE (transport->sendRaw (juce::MidiMessage::noteOn (1, 60, 0.5f)));
    EXPECT_EQ (responder.receivedCount(), 0);

    transport->open();
    EXPECT_TRUE (transport->isConnected());
    transport->send (*call);
    EXPECT_EQ (responder.receivedCount(), 1);
    // The listener was added before close() and isn't added again: registrations outlast closing
    // and reopening.
    responder.send (*ScriptedResponder::makeMessage (0x0201, 0, 0x81));
    EXPECT_TRUE (waitUntil ([&] { return listener.received().size() == 1; }));
}

TEST_F (MidiCommunicatorTest, ShutdownTwiceStopsTheTimerAndClosesOnce)
{
    auto transport = makeTransport();
    transport->shutdown();
    // The second call finds the work done, so the closing line is logged only once.
    transport->shutdown();
    EXPECT_FALSE (transport->isTimerRunning());
    EXPECT_EQ (log.count ("Closing connection."), 1);
    EXPECT_FALSE (transport->isConnected());

    // The destructor still logs its own line after a shutdown but must not close a second time.
    transport.reset();
    EXPECT_TRUE (log.contains (spdlog::level::info, "Destroying MidiWorker"));
    EXPECT_EQ (log.count ("Closing connection."), 1);
}

TEST_F (MidiCommunicatorTest, ShutdownFromAnotherThreadStopsTheTimer)
{
    auto transport = makeTransport();
    std::atomic<bool> finished { false };
    // Runs off the message thread, while finishOrAbort pumps messages on this one.
    std::thread stopper ([&] { transport->shutdown(); finished = true; });
    finishOrAbort (stopper, finished, "shutdown");
    EXPECT_FALSE (transport->isTimerRunning());
}

TEST_F (MidiCommunicatorTest, ReopeningWhileAReplyWaitsForTheLockDeliversTheReply)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    // While the reopening thread holds the transport's lock and waits for the port list, a reply
    // arrives and its callback waits for that lock. Replacing the input under the lock would then
    // wait for that callback for ever.
    backend->onListInputs = [&] {
        backend->onListInputs = nullptr;
        responder.send (*ScriptedResponder::makeMessage (0x0301, 0, 0x81));
        // A count of 1 means the reply's callback has begun; open() goes on only after that.
        waitUntil ([&] { return backend->callbacksEntered.load() == 1; });
    };
    std::atomic<bool> finished { false };
    // On its own thread so that this one can pump messages and notice a hang.
    std::thread reopener ([&] { transport->open(); finished = true; });
    finishOrAbort (reopener, finished, "open()");

    // The reply came in through the input that open() replaces, and it must not be lost with it.
    EXPECT_TRUE (waitUntil ([&] { return listener.received().size() == 1; }));
    EXPECT_EQ (pair->getOpenInputCount(), 1);
    EXPECT_TRUE (transport->isConnected());
}

TEST_F (MidiCommunicatorTest, ClosingWhileAReplyWaitsForTheLockDropsTheReply)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    // A raw send holds the transport's lock while the device end answers and the answer's callback
    // starts; then close() begins and must neither deadlock nor deliver that answer.
    std::atomic<bool> release { false };
    pair->setDeviceReceiver ([&] (const juce::MidiMessage&) {
        responder.send (*ScriptedResponder::makeMessage (0x0401, 0, 0x81));
        // This receiver runs inside the send, so sendRaw() can't return, and keeps the lock, until
        // release is set.
        waitUntil ([&] { return release.load(); }, 30000);
    });
    std::atomic<bool> sent { false };
    // Whether the send goes through is not the point here: that it ends, and close() with it.
    std::thread sender ([&] { (void) transport->sendRaw (juce::MidiMessage::noteOn (1, 60, 0.5f)); sent = true; });
    // The answer's callback has now started, and it can't finish while the send holds the lock.
    ASSERT_TRUE (waitUntil ([&] { return backend->callbacksEntered.load() == 1; }));

    std::atomic<bool> closed { false };
    std::thread closer ([&] { transport->close(); closed = true; });
    // The line appears while the sender still holds the lock, so it shows that close() has begun
    // without having to wait for its end.
    ASSERT_TRUE (waitUntil ([&] { return log.contains (spdlog::level::info, "Closing connection."); }));
    // Must come after the closing line was seen. Released earlier, the answer could take the lock
    // before close() began and be delivered rightfully, and the test would fail by chance.
    release = true;
    finishOrAbort (closer, closed, "close()");
    finishOrAbort (sender, sent, "sendRaw()");

    EXPECT_TRUE (listener.received().empty());
    EXPECT_EQ (pair->getOpenInputCount(), 0);
}

TEST_F (MidiCommunicatorTest, OnlyWholeFramesReachTheListenersAndTheRestIsCounted)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    const auto frame = frameOf (*ScriptedResponder::makeMessage (0x0201, 0, 0x81, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    auto clockBeforeEnd = frame;
    // 0xF8 is the MIDI timing clock, a real-time byte that may appear in the middle of a SysEx
    // message, so this frame still has to be received.
    clockBeforeEnd.insert (clockBeforeEnd.end() - 1, 0xF8);
    const auto half = std::vector<uint8_t> (frame.begin(), frame.begin() + static_cast<std::ptrdiff_t> (frame.size() / 2));
    const auto withoutEnd = std::vector<uint8_t> (frame.begin(), frame.end() - 1);
    const auto last = frameOf (*ScriptedResponder::makeMessage (0x0202, 0, 0x81));

    for (const auto* bytes : std::initializer_list<const std::vector<uint8_t>*> { &half, &clockBeforeEnd, &withoutEnd, &last })
        pair->sendToComputer (juce::MidiMessage (bytes->data(), static_cast<int> (bytes->size())));

    // The last frame serves as a marker: once 0x0202 is in, the three before it have been dealt
    // with. The 0x0201 comes from the frame with the clock byte.
    ASSERT_TRUE (waitUntil ([&] { return listener.received().size() == 2; }));
    EXPECT_EQ (listener.received(), (std::vector<uint16_t> { 0x0201, 0x0202 }));
    // Of four frames sent two were delivered; the half one and the one without its last byte make
    // up the count.
    EXPECT_EQ (transport->getDroppedFrameCount(), 2);
}

// A SysEx message longer than the largest frame is dropped unread with one error line, whether it
// ends or not, and the frame after it is received as usual.
TEST_F (MidiCommunicatorTest, SysexLongerThanTheLargestFrameIsDroppedAndTheNextFrameReceived)
{
    auto transport = makeTransport();
    CollectingListener listener;
    transport->addListener (&listener);

    // A real frame (its padding pairs left off) made one byte longer than the largest with packed
    // zeros before its end: a well-formed frame in all but its size.
    auto oneOver = frameOf (*ScriptedResponder::makeMessage (0x0301, 0, 0x81));
    // Cuts the frame at its first end byte, which also removes whatever follows it.
    oneOver.erase (std::find (oneOver.begin(), oneOver.end(), uint8_t { 0xF7 }), oneOver.end());
    // Filled up to the largest size first; the end byte added next makes it exactly one byte too
    // long.
    oneOver.resize (static_cast<size_t> (maxSysexFrameBytes), 0);
    oneOver.push_back (0xF7);
    // One that never ends: the framework would hold it until another status byte came.
    auto endless = std::vector<uint8_t> (oneOver.begin(), oneOver.end() - 1);
    // Without the end byte the copy has the largest size, and 4096 more zeros take it well past
    // the limit.
    endless.resize (endless.size() + 4096, 0);

    struct Case
    {
        const char* what;
        // Only a reference, so both vectors must outlive the loop over the cases.
        const std::vector<uint8_t>& bytes;
        uint16_t nextSeqNr;
    };
    for (const auto& c : { Case { "one byte over", oneOver, 0x0302 }, Case { "endless", endless, 0x0303 } })
    {
        log.sink().clear();
        // The counter runs on over the transport's life, so each case compares with its own
        // starting value.
        const int droppedBefore = transport->getDroppedFrameCount();
        const auto receivedBefore = listener.received().size();
        pair->sendToComputer (juce::MidiMessage (c.bytes.data(), static_cast<int> (c.bytes.size())));
        // In the endless case this frame's first byte arrives while the oversized message is still
        // open, and it must start a new message.
        responder.send (*ScriptedResponder::makeMessage (c.nextSeqNr, 0, 0x81));

        ASSERT_TRUE (waitUntil ([&] { return listener.received().size() > receivedBefore; })) << c.what;
        EXPECT_EQ (listener.received().back(), c.nextSeqNr) << c.what;
        // Exactly one more: the oversized message itself must not reach the listener.
        EXPECT_EQ (listener.received().size(), receivedBefore + 1) << c.what;
        int lines = 0;
        // Counts the lines instead of just looking for one, because a long message must not log
        // again for each further piece.
        for (const auto& line : log.sink().lines())
            lines += line.level == spdlog::level::err && line.text.find ("longer than the largest frame") != std::string::npos ? 1 : 0;
        EXPECT_EQ (lines, 1) << c.what;
        EXPECT_EQ (transport->getDroppedFrameCount(), droppedBefore + 1) << c.what;
    }
}
