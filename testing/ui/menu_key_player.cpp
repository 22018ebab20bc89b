#include "testing/ui/menu_key_player.h"

namespace ferrin::testing
{
MenuKeyPlayer::MenuKeyPlayer (std::vector<juce::KeyPress> keysToPlay) : keys (std::move (keysToPlay))
{
    startTimer (5);
}

MenuKeyPlayer::~MenuKeyPlayer()
{
    stopTimer();
}

void MenuKeyPlayer::timerCallback()
{
    // A timer runs inside the menu's modal loop as it does in the application's own.
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr || menu->getName() != "menu" || ! menu->isShowing())
        return;
    auto* peer = menu->getPeer();
    if (peer == nullptr)
        return;
    if (! opened)
    {
        opened = true;
        bounds = menu->getScreenBounds();
    }
    if (sent < keys.size())
        peer->handleKeyPress (keys[sent++]);
    if (sent == keys.size())
        stopTimer();
}
} // namespace ferrin::testing
