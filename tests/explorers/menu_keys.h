#pragma once

// The keys that open a table's context menu, played as a user presses them, and an answerer that
// shows the program's pop-up menus for real (so that keys choose in them) while it answers every
// other prompt.
#include <vector>

#include "testing/ui/drag_host_window.h"
#include "testing/ui/modal_answers.h"
#include "testing/ui/x_key_events.h"

enum class MenuKey
{
    shiftF10,
    menu
};

struct MenuKeyCase
{
    const char* name;
    MenuKey key;
};

inline const MenuKeyCase menuKeyCases[] = { { "Shift+F10", MenuKey::shiftF10 }, { "Menu", MenuKey::menu } };

// Shift+F10 goes through the window's peer; the Menu key, which the framework sees only as a key
// state, comes from the X server to the window. The menu opens within the call for Shift+F10, and
// once the message loop has run for the Menu key.
inline bool pressMenuKey (juce::Component& focused, MenuKey key)
{
    if (key == MenuKey::shiftF10)
        return ferrin::testing::pressKey (focused, juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0));
    auto* peer = focused.getPeer();
    return peer != nullptr
        && ferrin::testing::sendXKeyPressAndRelease ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                                     ferrin::testing::menuKeySym);
}

// The pointer away from where menus open, so that only keys highlight their items.
inline void movePointerAside()
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (2, 2));
}

class RealMenus : public ferrin::testing::ModalAnswers
{
public:
    int menu (const juce::PopupMenu& shown, const juce::PopupMenu::Options& options) override
    {
        menus.push_back (ferrin::testing::menuItemTexts (shown));
        targets.push_back (options.getTargetScreenArea());
        return juce::PopupMenu (shown).showMenu (options);
    }

    // Where each menu was asked to show.
    std::vector<juce::Rectangle<int>> targets;
};
