// JUCE's X display (XWindowSystem) is only declared for files that ask for the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/x11_event_backlog.h"

#include "base/thread_checks.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Long enough to cost nothing while idle, short enough that no one notices an event handled late.
constexpr int backlogCheckIntervalMs = 10;
} // namespace

X11EventBacklog::X11EventBacklog()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    startTimer (backlogCheckIntervalMs);
}

X11EventBacklog::~X11EventBacklog()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    stopFollowingWindow();
    stopTimer();
}

void X11EventBacklog::checkOnVerticalBlankOf (juce::Component& newWindow)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    stopFollowingWindow();
    window = &newWindow;
    window->addComponentListener (this);
    verticalBlank = std::make_unique<juce::VBlankAttachment> (window, [this] {
        if (isTimerRunning())
            stopTimer();
        tick();
    });
}

void X11EventBacklog::componentBeingDeleted (juce::Component&)
{
    stopFollowingWindow();
    startTimer (backlogCheckIntervalMs);
}

void X11EventBacklog::stopFollowingWindow()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The attachment leaves the window's peer while both still exist.
    verticalBlank.reset();
    if (window != nullptr)
        window->removeComponentListener (this);
    window = nullptr;
}

void X11EventBacklog::timerCallback()
{
    tick();
}

void X11EventBacklog::tick()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    const auto use = [display] { return ConnectionUse { XNextRequest (display), XLastKnownRequestProcessed (display) }; };
    // Now and then also when nothing moved them: a read that neither number shows is waited for
    // at most this long rather than for the server's next message.
    if (use() == lastUse && ++ticksSinceCheck < ticksBetweenIdleChecks)
        return;
    ++checks;
    // QueuedAfterReading also takes in, without waiting, what the connection has read but not queued.
    if (XEventsQueued (display, QueuedAfterReading) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
    ticksSinceCheck = 0;
    lastUse = use();
}
