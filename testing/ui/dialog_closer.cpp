#include "testing/ui/dialog_closer.h"

namespace ferrin::testing
{
DialogCloser::DialogCloser (juce::KeyPress keyToSend) : key (keyToSend)
{
    startTimer (5);
}

DialogCloser::~DialogCloser()
{
    stopTimer();
}

void DialogCloser::timerCallback()
{
    // A timer runs inside the modal loop as it does in the application's own.
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (dialog == nullptr || ! dialog->isOnDesktop() || ! dialog->isShowing())
        return;
    auto* peer = dialog->getPeer();
    if (peer == nullptr)
        return;
    // A window the server has not mapped yet takes no focus: the user waits until it shows (and
    // presses the key anyway after a long while, so that a test fails rather than hangs).
    hadFocus = dialog->hasKeyboardFocus (true);
    if (! hadFocus && ++attempts < 2000)
    {
        dialog->grabKeyboardFocus();
        return;
    }
    stopTimer();
    closed = dialog->getName();
    peer->handleKeyPress (key);
}
} // namespace ferrin::testing
