// The loading indicator against the device nodes under its watched node: what it shows, and
// the spin angle.
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/repaint_counter.h"
#include "ui/embedded_typefaces.h"
#include "ui/panels/loading.h"

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

// One device node; an unset member leaves its property out.
struct DeviceNode
{
    std::optional<bool> connected, tryConnect;
    std::optional<juce::String> errorMessage;
};

// Each node goes into a fresh, parentless tree in list order, and that order matters: the
// indicator judges the first node that is not connected. No undo manager is passed, so the changes
// cannot be undone.
juce::ValueTree makeDevices (std::initializer_list<DeviceNode> nodes)
{
    juce::ValueTree devices (IDs::DEVICES);

    for (const auto& node : nodes)
    {
        juce::ValueTree device (IDs::DEVICE);

        // This asks whether the optional is set, not whether the flag is true, so a false is still
        // written as a property. In the same way an errorMessage of "" gives a node with an empty
        // reason, which is another case than a node without one.
        if (node.connected)
            device.setProperty (IDs::connected, *node.connected, nullptr);
        if (node.tryConnect)
            device.setProperty (IDs::tryConnect, *node.tryConnect, nullptr);
        if (node.errorMessage)
            device.setProperty (IDs::errorMessage, *node.errorMessage, nullptr);

        devices.appendChild (device, nullptr);
    }

    return devices;
}

// What one painting amounts to: no drawing at all, the ring glyph "u", or the failure glyph "Q".
enum class Shown
{
    nothing,
    spinning,
    failed
};

using LoadingIndicator = LookAndFeelTest;

// Every case is checked twice, through hasError() and isConnecting() and through the recorded
// painting, so the state methods and paint cannot drift apart unnoticed.
TEST_F (LoadingIndicator, ShowsWhatTheDeviceNodesSay)
{
    struct Case
    {
        const char* name;
        juce::ValueTree devices;
        Shown shown;
    };

    // Together the rows fix an order of precedence. The first node whose connected is false is a
    // failure if its tryConnect is false and its reason is not empty, and this wins even beside a
    // connected node. Otherwise one connected node is enough to show nothing. What remains spins,
    // as long as there is a device node. For example, { false, true } followed by a failed node
    // spins, because the failed one comes second.
    const Case cases[] {
        { "no device node", makeDevices ({}), Shown::nothing },
        { "failed with a reason", makeDevices ({ { false, false, "No response" } }), Shown::failed },
        { "no tryConnect yet", makeDevices ({ { false, {}, {} } }), Shown::spinning },
        { "no tryConnect, with a reason", makeDevices ({ { false, {}, "No response" } }), Shown::spinning },
        { "trying", makeDevices ({ { false, true, {} } }), Shown::spinning },
        { "given up without a reason", makeDevices ({ { false, false, "" } }), Shown::spinning },
        { "connected", makeDevices ({ { true, false, {} } }), Shown::nothing },
        { "one connected among several", makeDevices ({ { false, true, {} }, { true, {}, {} }, { false, {}, {} } }), Shown::nothing },
        { "connected beside a failed one", makeDevices ({ { true, {}, {} }, { false, false, "No response" } }), Shown::failed },
        { "the first not connected decides", makeDevices ({ { false, true, {} }, { false, false, "No response" } }), Shown::spinning },
        { "no connected property: not a failed node", makeDevices ({ { {}, false, "No response" } }), Shown::spinning },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Loading loading (c.devices);
        loading.setSize (24, 24);

        EXPECT_EQ (loading.hasError(), c.shown == Shown::failed);
        // Spinning needs isConnecting() without an error. For a failed case the whole expression
        // is false whatever isConnecting() returns, so its value there is left open.
        EXPECT_EQ (loading.isConnecting() && ! loading.hasError(), c.shown == Shown::spinning);

        const auto recording = recordPainting (loading);
        const auto runs = recording->textRuns();

        if (c.shown == Shown::nothing)
        {
            // Not even a background fill may be recorded when there is nothing to show.
            EXPECT_TRUE (recording->operations().empty());
            continue;
        }

        // An ASSERT leaves the whole test, later cases included; it is needed because runs[0] is
        // read next.
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, c.shown == Shown::failed ? "Q" : "u");
        EXPECT_EQ (runs[0].colour, juce::Colour (0xfff0f0f0));
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 18.0f);
        // The pointers are compared, so it has to be the very typeface object the icon font hands
        // out, not one that merely has the same name.
        EXPECT_EQ (runs[0].font.getTypefacePtr(), getIconFontNorvane (18.0f).getTypefacePtr());
    }
}

// The test drives the angle by calling timerCallback() itself, and changes the nodes through its
// own handle on the tree that the component watches.
TEST_F (LoadingIndicator, TheRingTurnsAboutTheCentreAndTheAngleReturnsToZero)
{
    auto devices = makeDevices ({ { false, true, {} } });
    Loading loading (devices);
    // The timer must not add ticks of its own, or the angles expected below would depend on time.
    loading.stopTimer();
    // Width and height differ so that a centre with the two swapped, (10, 15) for (15, 10), would
    // fail.
    loading.setSize (30, 20);
    EXPECT_FLOAT_EQ (loading.getAngle(), 0.0f);

    // Five ticks of 0.1 each make 0.5; the sum is built up in floats, hence the tolerance.
    for (int i = 0; i < 5; ++i)
        loading.timerCallback();

    EXPECT_NEAR (loading.getAngle(), 0.5f, 1.0e-5f);

    // The glyph is drawn rotated by the angle about (W / 2, H / 2): the centre stays put.
    const auto runs = recordPainting (loading)->textRuns();
    ASSERT_EQ (runs.size(), 1u);
    const auto expected = juce::AffineTransform::rotation (loading.getAngle(), 15.0f, 10.0f);
    const auto& t = runs[0].transform;
    // The four rotation terms lie between -1 and 1. mat02 and mat12 are offsets in pixels, in
    // which the rounding is multiplied by the centre's coordinates, so they get a wider tolerance.
    EXPECT_NEAR (t.mat00, expected.mat00, 1.0e-4f);
    EXPECT_NEAR (t.mat01, expected.mat01, 1.0e-4f);
    EXPECT_NEAR (t.mat02, expected.mat02, 1.0e-3f);
    EXPECT_NEAR (t.mat10, expected.mat10, 1.0e-4f);
    EXPECT_NEAR (t.mat11, expected.mat11, 1.0e-4f);
    EXPECT_NEAR (t.mat12, expected.mat12, 1.0e-3f);

    // A ValueTree is a handle on shared data, so this change reaches the node the component looks
    // at.
    devices.getChild (0).setProperty (IDs::connected, true, nullptr);
    loading.timerCallback();
    EXPECT_FLOAT_EQ (loading.getAngle(), 0.0f);
    EXPECT_TRUE (recordPainting (loading)->operations().empty());

    // Connecting again starts from 0.
    devices.getChild (0).setProperty (IDs::connected, false, nullptr);
    // One tick gives one step, 0.1; an angle kept from before the connection would give 0.6.
    loading.timerCallback();
    EXPECT_NEAR (loading.getAngle(), 0.1f, 1.0e-6f);
}

// Each step below starts from the nodes the step before it left behind, so their order cannot be
// changed.
TEST_F (LoadingIndicator, RepaintsAndTicksOnlyWhenWhatItShowsChanges)
{
    auto devices = makeDevices ({});
    Loading loading (devices);
    loading.setSize (24, 24);
    loading.setVisible (true);
    auto& repaints = ferrin::testing::RepaintCounter::installOn (loading);

    // Repaints from a change of the nodes through 30 ticks (the test ticks; the timer's own ticks
    // would need the message loop).
    const auto repaintsAfter = [&] (const std::function<void()>& change) {
        const auto before = repaints.count;
        change();
        // The timer is read before the manual ticks, so the flag tells what the change itself did
        // to it.
        const bool ticking = loading.isTimerRunning();
        for (int i = 0; i < 30; ++i)
            loading.timerCallback();
        return std::make_pair (repaints.count - before, ticking);
    };
    using Seen = std::pair<int, bool>;

    EXPECT_EQ (repaintsAfter ([] {}), Seen (0, false)) << "idle, with no device node";
    // A tree node can have only one parent, and this one belongs to the temporary tree, so a
    // parentless copy is appended. The 31 repaints are one for the ring's appearance and one for
    // each of the 30 ticks.
    EXPECT_EQ (repaintsAfter ([&] { devices.appendChild (makeDevices ({ { false, true, {} } }).getChild (0).createCopy(), nullptr); }),
               Seen (31, true))
        << "the ring comes, then turns at every tick";
    auto device = devices.getChild (0);
    // Two properties change but one repaint is expected: with tryConnect false and no reason yet
    // the ring still shows, and only the reason turns it into the mark.
    EXPECT_EQ (repaintsAfter ([&] {
                   device.setProperty (IDs::tryConnect, false, nullptr);
                   device.setProperty (IDs::errorMessage, "No response", nullptr);
               }),
               Seen (1, false))
        << "the mark comes once, then stays";
    // tryConnect and errorMessage keep their failed values here; connected alone takes the mark
    // away.
    EXPECT_EQ (repaintsAfter ([&] { device.setProperty (IDs::connected, true, nullptr); }), Seen (1, false))
        << "the mark goes once, then nothing is shown";
    // The connected node showed nothing and an empty tree shows nothing, so removing it repaints
    // nothing.
    EXPECT_EQ (repaintsAfter ([&] { devices.removeAllChildren (nullptr); }), Seen (0, false));
}

TEST_F (LoadingIndicator, ItsTimerTurnsTheRingOnItsOwn)
{
    Loading loading (makeDevices ({ { false, true, {} } }));
    EXPECT_TRUE (loading.isTimerRunning());
    EXPECT_EQ (loading.getTimerInterval(), 33);
    // The angle passes 0.25 at the third tick, about 100 ms in. The limit lies between the steps
    // 0.2 and 0.3, so float rounding cannot shift the tick that reaches it.
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return loading.getAngle() >= 0.25f; }));
}
} // namespace
