#include <gtest/gtest.h>

#include "app/x11_event_backlog.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/xdnd_source.h"

namespace
{
using ferrin::testing::pumpUntil;

// Takes every drop of files and keeps the last one's. Told when its window is mapped (brought to
// the front), it knows when the window has drawn itself since: until then the window gets events of
// its own (its exposure, a frame's completion) that would wake the message loop; afterwards nothing
// arrives but what the file manager sends.
class FileDropTarget : public juce::Component, public juce::FileDragAndDropTarget, public juce::ComponentListener
{
public:
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override { dropped = files; }
    void paint (juce::Graphics&) override { ++frames; }
    void componentBroughtToFront (juce::Component&) override { framesWhenMapped = frames; }

    bool drawnSinceMapped() const { return framesWhenMapped >= 0 && frames > framesWhenMapped; }

    juce::StringArray dropped;

private:
    int frames = 0, framesWhenMapped = -1;
};

// The file manager's message that the window's connection reads while it waits for a reply.
enum class ReadDuringAReply
{
    enter,
    position,
    drop
};

// Once the server has handed the window every message sent so far, a call that waits for a reply
// on the framework's connection (here a pointer query, as timers and repaints make them) reads them
// into Xlib's queue, where the message loop's poll does not see them.
void readIntoXlibsQueue (ferrin::testing::XdndSource& source)
{
    source.sync();
    juce::Desktop::getMousePosition();
}

// Where the backlog checks: on its own timer, or in the window's vertical-blank ticks.
enum class Checks
{
    onItsOwnTimer,
    onTheWindowsVerticalBlank
};

class X11EventBacklogTest : public ::testing::TestWithParam<std::tuple<ReadDuringAReply, Checks>>
{
};

// The file manager waits for the window's answer to each message, and sends nothing in between:
// nothing else arrives to wake the loop for the message that a reply read first.
TEST_P (X11EventBacklogTest, aWindowFinishesADropWhoseMessageAReplyReadFirst)
{
    X11EventBacklog backlog;
    FileDropTarget target;
    target.setBounds (0, 0, 200, 150);
    ferrin::testing::DesktopWindow window ({ &target }, 200, 150);
    window.addComponentListener (&target);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto handle = reinterpret_cast<unsigned long> (peer->getNativeHandle());
    const auto readDuringAReply = std::get<0> (GetParam());
    const auto checks = std::get<1> (GetParam());
    if (checks == Checks::onTheWindowsVerticalBlank)
        backlog.checkOnVerticalBlankOf (window);

    const std::string path = "/tmp/ferrin backlog/Kick 1.wav";
    ferrin::testing::XdndSource source ({ path });
    ASSERT_TRUE (source.isOpen());
    const auto point = window.getScreenBounds().getCentre();
    ASSERT_TRUE (pumpUntil ([&] { return source.targetAt (point.x, point.y) == handle && target.drawnSinceMapped(); }))
        << "the window is not on the display";
    if (checks == Checks::onTheWindowsVerticalBlank)
        ASSERT_TRUE (pumpUntil ([&] { return ! backlog.checksOnItsOwnTimer(); })) << "the backlog still wakes the loop itself";

    const auto step = [&] (ReadDuringAReply message, const std::function<bool()>& answered) {
        if (readDuringAReply == message)
            readIntoXlibsQueue (source);
        return pumpUntil ([&] {
            source.handleEvents();
            return answered();
        });
    };

    source.enter (handle);
    ASSERT_TRUE (step (ReadDuringAReply::enter, [&] { return source.statusCount() == 1 && source.requestsServed() > 0; }))
        << "no answer to the enter";
    source.position (point.x, point.y);
    ASSERT_TRUE (step (ReadDuringAReply::position, [&] { return source.statusCount() == 2; })) << "no answer to the position";
    EXPECT_TRUE (source.lastStatusAccepted());
    source.drop();
    ASSERT_TRUE (step (ReadDuringAReply::drop, [&] { return source.finished() && ! target.dropped.isEmpty(); }))
        << "the drop was not finished";
    EXPECT_EQ (target.dropped, juce::StringArray (path.c_str()));
}

INSTANTIATE_TEST_SUITE_P (EachMessage, X11EventBacklogTest,
                          ::testing::Combine (::testing::Values (ReadDuringAReply::enter, ReadDuringAReply::position,
                                                                 ReadDuringAReply::drop),
                                              ::testing::Values (Checks::onItsOwnTimer, Checks::onTheWindowsVerticalBlank)),
                          [] (const auto& instance) {
                              const auto message = [] (ReadDuringAReply m) {
                                  switch (m)
                                  {
                                      case ReadDuringAReply::enter: return std::string ("enter");
                                      case ReadDuringAReply::position: return std::string ("position");
                                      case ReadDuringAReply::drop: return std::string ("drop");
                                  }
                                  return std::string();
                              };
                              const bool onItsOwnTimer = std::get<1> (instance.param) == Checks::onItsOwnTimer;
                              return message (std::get<0> (instance.param)) + (onItsOwnTimer ? "_ownTimer" : "_verticalBlank");
                          });

// An idle window's vertical blanks do not each read the socket: a tick looks at once only after the
// application has used the connection, and otherwise once in ticksBetweenIdleChecks.
TEST (X11EventBacklog, anIdleWindowsTicksReadTheConnectionOnlyAfterItWasUsedOrNowAndThen)
{
    X11EventBacklog backlog;
    FileDropTarget target;
    target.setBounds (0, 0, 120, 90);
    ferrin::testing::DesktopWindow window ({ &target }, 120, 90);
    window.addComponentListener (&target);
    backlog.checkOnVerticalBlankOf (window);
    ASSERT_TRUE (pumpUntil ([&] { return target.drawnSinceMapped() && ! backlog.checksOnItsOwnTimer(); }));

    // Told after the backlog's own tick, as it was attached after it.
    int blanks = 0;
    const juce::VBlankAttachment counter (&window, [&] { ++blanks; });
    ASSERT_TRUE (pumpUntil ([&] { return blanks >= 5; })) << "no vertical blank";
    const auto idleFrom = backlog.connectionChecks();
    blanks = 0;
    ASSERT_TRUE (pumpUntil ([&] { return blanks >= 100; }));
    EXPECT_LE (backlog.connectionChecks() - idleFrom, 100 / X11EventBacklog::ticksBetweenIdleChecks + 2);
    EXPECT_GE (backlog.connectionChecks() - idleFrom, 100 / X11EventBacklog::ticksBetweenIdleChecks - 1) << "it still looks now and then";

    for (int round = 0; round < 5; ++round)
    {
        const auto before = backlog.connectionChecks();
        juce::Desktop::getMousePosition(); // a request and its reply
        blanks = 0;
        ASSERT_TRUE (pumpUntil ([&] { return blanks >= 1; }));
        EXPECT_EQ (backlog.connectionChecks(), before + 1) << "round " << round;
    }
}

// The window it follows may go first (the application's main window at the end): the backlog then
// checks on its own timer again, and leaves nothing of itself behind in the freed window.
TEST (X11EventBacklog, takesUpItsOwnTimerWhenTheWindowItFollowsIsDeleted)
{
    X11EventBacklog backlog;
    juce::Component content;
    content.setBounds (0, 0, 100, 80);
    auto window = std::make_unique<ferrin::testing::DesktopWindow> (std::initializer_list<juce::Component*> { &content }, 100, 80);
    backlog.checkOnVerticalBlankOf (*window);
    ASSERT_TRUE (pumpUntil ([&] { return ! backlog.checksOnItsOwnTimer(); })) << "the window's vertical blank never came";

    window.reset();
    EXPECT_TRUE (backlog.checksOnItsOwnTimer());
    // A second window is followed as the first was.
    auto second = std::make_unique<ferrin::testing::DesktopWindow> (std::initializer_list<juce::Component*> { &content }, 100, 80);
    backlog.checkOnVerticalBlankOf (*second);
    EXPECT_TRUE (pumpUntil ([&] { return ! backlog.checksOnItsOwnTimer(); }));
}
} // namespace
