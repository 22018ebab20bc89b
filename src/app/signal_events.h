#pragma once

#include <functional>
#include <map>

#include <juce_events/juce_events.h>

// Turns POSIX signals into actions on the message thread: the handler only writes the signal's
// number into a pipe, which the message loop watches. One instance per process; it puts the previous
// handlers back when destroyed.
class SignalEvents
{
public:
    SignalEvents();
    ~SignalEvents();

    // Message thread. Replaces an earlier action for the same signal.
    void on (int signalNumber, std::function<void()> action);

    // Message thread. Runs now the actions of signals that arrived but wait for the message loop,
    // for work that must not act on a state those signals have already ended.
    void dispatchPending();

private:
    void dispatch (int fd);

    int pipeFds[2] { -1, -1 };
    std::map<int, std::function<void()>> actions;
    std::map<int, struct sigaction> previous;

    JUCE_DECLARE_NON_COPYABLE (SignalEvents)
};
