// A dialog gives the keyboard focus back when it closes: to the control that held it, or, when that
// control has gone out of view meanwhile, to its window, which hands it to the first control shown.
#include <gtest/gtest.h>

#include "testing/message_pump.h"
#include "testing/ui/desktop_window.h"
#include "ui/focus_return.h"

using namespace ferrin::testing;

namespace
{
TEST (ScopedFocusReturn, BackToTheControlOrElseToTheFirstControlOfItsWindow)
{
    juce::TextButton first ("first"), second ("second");
    first.setBounds (10, 10, 80, 24);
    second.setBounds (10, 50, 80, 24);
    DesktopWindow window ({ &first, &second }, 200, 100);
    ASSERT_TRUE (giveFocus (second));

    struct Case
    {
        const char* what;
        bool hideTheControl;
        juce::Component* expected;
    };
    const Case cases[] = {
        { "the control is still there", false, &second },
        { "the control went out of view", true, &first },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (giveFocus (second)) << c.what;
        {
            const ScopedFocusReturn focusReturn;
            // What a dialog leaves behind: the focus nowhere, and maybe its opener gone.
            second.setVisible (! c.hideTheControl);
            juce::Component::unfocusAllComponents();
        }
        EXPECT_TRUE (pumpUntil ([&] { return c.expected->hasKeyboardFocus (false); })) << c.what;
        second.setVisible (true);
    }
}
} // namespace
