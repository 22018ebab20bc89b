/*
 * Keeps a pair of MIDI ports open, writes RPC messages to the output as SysEx and hands the frames
 * found in the input to the listeners. Three kinds of thread meet here: callers, the MIDI input
 * callback and the message thread's timer. The recursive lock guards the ports, the stream and the
 * listeners, while the atomic shutDown flag lets calls return without waiting for it. Closing sets
 * the flag first, then moves the ports out under the lock and destroys them after releasing it.
 * The timer compares the open ports with the current device lists and reports a lost link once.
 */
#include "device_link/midi_communicator.h"

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_link/midi_device_lists.h"
#include "device_link/midi_rpc_exception.h"
#include "device_link/sysex_frame.h"

namespace norvane::midi_rpc
{
MidiCommunicator::MidiCommunicator (const juce::MidiDeviceInfo& in, const juce::MidiDeviceInfo& out)
    : inputInfo (in), outputInfo (out)
{
    // An object whose constructor throws gets no destructor call, so the cleanup happens here.
    // There is no timer to stop, because open() starts it as its last step.
    try
    {
        open();
    }
    catch (...)
    {
        // The ports opened before the failure must not outlive the lock their callback takes.
        shutDown = true;
        releasePorts();
        throw;
    }
}

MidiCommunicator::~MidiCommunicator()
{
    ferrin::log::info ("Destroying MidiWorker");
    if (! shutDown.exchange (true))
    {
        stopTimerOnMessageThread();
        close();
    }
    // close() alone leaves the timer running, so after an earlier close() this is the call that
    // stops it. With the timer stopped and the ports gone, both calls find nothing to do.
    stopTimerOnMessageThread();
    releasePorts();
}

void MidiCommunicator::open()
{
    // Declared before the lock's scope, so that replaced ports die after it is released, also
    // when opening throws.
    std::unique_ptr<MidiInputPort> replacedInput;
    std::unique_ptr<MidiOutputPort> replacedOutput;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        // The stream holds a raw pointer to the output port, so it goes before that port is
        // replaced. If opening then fails, send() finds no stream and returns.
        outputStream.reset();

        if (! juce_tools::getAvailableMidiDevices<juce::MidiInput>().contains (inputInfo))
            throw MidiRpcException ("Cannot find requested MidiInput port.");
        if (! juce_tools::getAvailableMidiDevices<juce::MidiOutput>().contains (outputInfo))
            throw MidiRpcException ("Cannot find requested MidiOutput port.");

        auto backend = getMidiPortBackend();

        ferrin::log::info ("Opening MIDI input: name={}, identifier={}", inputInfo.name, inputInfo.identifier);
        auto newInput = backend->openInput (inputInfo.identifier, this);
        if (newInput == nullptr)
        {
            ferrin::log::error ("Failed to open MIDI input");
            throw MidiRpcException ("Could not open MIDI input. May be in use by another application.");
        }
        // The old input is displaced only once the new one exists, so a failed open leaves it in
        // place.
        replacedInput = std::exchange (input, std::move (newInput));
        input->start();

        ferrin::log::info ("Opening MIDI output: name={}, identifier={}", outputInfo.name, outputInfo.identifier);
        auto newOutput = backend->openOutput (outputInfo.identifier);
        if (newOutput == nullptr)
        {
            ferrin::log::error ("Failed to open MIDI output");
            throw MidiRpcException ("Could not open MIDI output. May be in use by another application.");
        }
        replacedOutput = std::exchange (output, std::move (newOutput));
        output->startBackgroundThread();

        outputStream = std::make_unique<MidiOutputStream> (output.get());

        // Cleared only when both ports and the stream are ready. Setting connected here as well
        // spares isConnected() from answering false until the first tick, 333 ms later.
        shutDown = false;
        if (! shutDown)
        {
            const std::unique_lock<std::recursive_mutex> again (lock, std::try_to_lock);
            if (again.owns_lock())
                connected = checkPortsAvailable();
        }
    }
    startTimer (portCheckIntervalMs);
}

void MidiCommunicator::close()
{
    // Set before the ports go, so that an input callback waiting for the lock sees it and returns.
    // The timer may keep ticking, but its callback returns at once; open() can bring the ports
    // back.
    shutDown = true;
    ferrin::log::info ("Closing connection.");
    releasePorts();
}

void MidiCommunicator::releasePorts()
{
    std::unique_ptr<MidiOutputPort> closingOutput;
    std::unique_ptr<MidiInputPort> closingInput;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        // The stream points into the output port and must go first. After a previous release all
        // three pointers are null, and the rest does nothing.
        outputStream.reset();
        closingOutput = std::move (output);
        closingInput = std::move (input);
    }
    if (closingOutput != nullptr)
        closingOutput->stopBackgroundThread();
    closingOutput.reset();
    if (closingInput != nullptr)
        closingInput->stop();
}

void MidiCommunicator::shutdown()
{
    // exchange() lets only the first of several callers go on to stop the timer and close.
    if (shutDown.exchange (true))
        return;
    stopTimerOnMessageThread();
    close();
}

void MidiCommunicator::stopTimerOnMessageThread()
{
    // stopTimer does not wait for a tick in progress on the message thread; holding the message
    // manager's lock keeps the tick from running while this object goes away. A quitting message
    // loop runs no more ticks and would never grant the lock.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() || messageManager->hasStopMessageBeenSent())
    {
        stopTimer();
        return;
    }
    const juce::MessageManagerLock messageManagerLock (juce::Thread::getCurrentThread());
    stopTimer();
}

void MidiCommunicator::send (RpcInvocation& invocation)
{
    if (shutDown)
        return;
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (outputStream == nullptr || invocation.message == nullptr)
        return;
    sendMessageAsSysex (*outputStream, *invocation.message);
    // Counted only after the message was written. The early returns above leave the invocation as
    // it was, so its waiting time is not restarted for a message that was not sent.
    invocation.sendCount += 1;
    invocation.waited = {};
}

bool MidiCommunicator::isConnected()
{
    if (shutDown)
        return false;
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return outputStream != nullptr && connected;
}

bool MidiCommunicator::sendRaw (const juce::MidiMessage& message)
{
    if (shutDown)
        return false;
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (output == nullptr)
        return false;
    output->sendMessageNow (message);
    return true;
}

void MidiCommunicator::addListener (Listener* listener)
{
    // Keeps the list from growing while the input thread or the timer walks through it.
    const std::lock_guard<std::recursive_mutex> guard (lock);
    listeners.add (listener);
}

void MidiCommunicator::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int numBytesSoFar, double)
{
    // A message that is shorter than the last one seen so far is a new one.
    if (numBytesSoFar < maxSysexFrameBytes)
    {
        oversizedSysexReported = false;
        return;
    }
    // Only the first piece past the limit is counted and logged; later pieces find the flag
    // already true. handleIncomingMidiMessage() clears it when the whole message arrives.
    if (oversizedSysexReported.exchange (true))
        return;
    ++droppedFrames;
    ferrin::log::error ("Dropping a SysEx message of more than {} bytes, longer than the largest frame", maxSysexFrameBytes);
}

void MidiCommunicator::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (shutDown)
        return;
    // The rest of a message already reported while it arrived: dropped unread.
    if (message.getRawDataSize() >= maxSysexFrameBytes && oversizedSysexReported.exchange (false))
        return;
    try
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        // close() may have taken the ports while this callback waited for the lock.
        if (shutDown)
            return;
        // One buffer can yield several frames as well as dropped pieces. The listeners run on this
        // thread with the lock held: they may call send(), since the mutex is recursive, but must
        // not wait for another thread that needs the lock.
        const auto received = receiveSysexFrames (message.getRawData(), message.getRawDataSize());
        droppedFrames += received.dropped;
        for (const auto& frame : received.messages)
            listeners.call ([&frame] (Listener& listener) { listener.onMessage (*frame); });
    }
    catch (const std::exception& e)
    {
        // An exception leaving the MIDI input thread would end all input of the port.
        ferrin::log::error ("Dropped a received MIDI message: {}", e.what());
    }
    catch (...)
    {
        ferrin::log::error ("Dropped a received MIDI message: {}", "unknown exception");
    }
}

bool MidiCommunicator::checkPortsAvailable()
{
    if (shutDown)
        return false;
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (input == nullptr || ! juce_tools::getAvailableMidiDevices<juce::MidiInput>().contains (input->getDeviceInfo()))
        return false;
    return output != nullptr && juce_tools::getAvailableMidiDevices<juce::MidiOutput>().contains (output->getDeviceInfo());
}

void MidiCommunicator::timerCallback()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (shutDown)
        return;
    // The message thread must not block here: a thread in open() may hold the lock while it waits
    // for the message thread to list the devices. A skipped check is made up at the next tick.
    const std::unique_lock<std::recursive_mutex> guard (lock, std::try_to_lock);
    if (! guard.owns_lock())
        return;
    // True only on the change from connected to lost. If connected was true and the check gives
    // false, the listeners are told; at the next tick exchange() returns false, so they are not
    // told again.
    if (connected.exchange (checkPortsAvailable()) && ! connected)
        for (auto* listener : listeners.getListeners()) // added only under the lock held here
            listener->onLinkLost();
}
} // namespace norvane::midi_rpc
