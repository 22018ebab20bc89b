/*
 * Opens a MIDI output through the port backend and wraps it as a sink for SysEx messages. The
 * output's background thread is started before the sink is handed out and stopped in the sink's
 * destructor, so the sink's lifetime bounds the thread's.
 */
#include "pages/legacy_sysex/syx_sender.h"

#include "base/juce_string_format.h"
#include "base/log.h"

MidiSyxSender::MidiSyxSender (std::unique_ptr<norvane::midi_rpc::MidiOutputPort> port) : output (std::move (port)) {}

MidiSyxSender::~MidiSyxSender()
{
    if (output != nullptr)
        output->stopBackgroundThread();
}

void MidiSyxSender::send (const uint8_t* data, int length)
{
    if (output != nullptr)
        output->sendMessageNow (juce::MidiMessage (data, length));
}

std::unique_ptr<SyxSenderIfc> openMidiSyxSender (const juce::String& identifier, juce::String& failure)
{
    // A null port and a thrown exception both end as a null result with failure filled in, so
    // callers need no handler for std::exception. On success failure is left untouched.
    try
    {
        auto port = norvane::midi_rpc::getMidiPortBackend()->openOutput (identifier);
        if (port == nullptr)
        {
            failure = "MIDI Device already in use";
            return nullptr;
        }
        port->startBackgroundThread();
        return std::make_unique<MidiSyxSender> (std::move (port));
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    return nullptr;
}

std::unique_ptr<SyxSenderIfc> makeMidiSyxSender (const juce::String& identifier)
{
    juce::String failure;
    // The reason goes only to the log; the caller just sees null.
    auto sender = openMidiSyxSender (identifier, failure);
    if (sender == nullptr)
        logMidiOutputFailure (failure);
    return sender;
}

void logMidiOutputFailure (const juce::String& failure)
{
    ferrin::log::error ("Couldn't open midi output due to exception: {}", failure);
}
