#include "ui/context_menu_keys.h"

#include "base/thread_checks.h"

namespace ContextMenuKeys
{
namespace
{
// X11's keysym of the Menu key; KeyPress::isKeyCurrentlyDown looks a code without the framework's
// own key bits up as a keysym.
constexpr int menuKeySym = 0xff67;
} // namespace

bool isMenuKeyPress (const juce::KeyPress& key)
{
    return key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0);
}

bool menuKeyWentDown (bool isKeyDown)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // While the menu is open it takes the keys, the Menu key's repeats and its release included, so
    // one press opens one menu.
    return isKeyDown && juce::KeyPress::isKeyCurrentlyDown (menuKeySym);
}

int keyboardRow (const juce::ListBox& list)
{
    const auto last = list.getLastRowSelected();
    if (last >= 0 && list.isRowSelected (last))
        return last;
    return list.getNumSelectedRows() > 0 ? list.getSelectedRow (0) : -1;
}

juce::PopupMenu::Options menuOptionsAtRow (juce::ListBox& list, int row)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto area = list.getLocalBounds().withHeight (juce::jmin (list.getHeight(), list.getRowHeight()));
    if (row >= 0)
    {
        list.scrollToEnsureRowIsOnscreen (row);
        const auto rowArea = list.getRowPosition (row, true);
        if (! rowArea.isEmpty())
            area = rowArea.getIntersection (list.getLocalBounds());
    }
    return juce::PopupMenu::Options().withTargetComponent (&list).withTargetScreenArea (list.localAreaToGlobal (area));
}
} // namespace ContextMenuKeys
