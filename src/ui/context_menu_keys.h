#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The keys that open a control's context menu without a mouse, as desktop programs take them:
// Shift+F10, and the Menu key beside the right Ctrl. A table opens the menu its right click gives,
// placed at the row the keyboard is on. Message thread.
namespace ContextMenuKeys
{
// Shift+F10 (the framework delivers it as a key press).
bool isMenuKeyPress (const juce::KeyPress& key);

// Call from keyStateChanged: whether the Menu key has just gone down. The framework has no key
// code for the Menu key and delivers no key press for it on X11, only the change of key state.
bool menuKeyWentDown (bool isKeyDown);

// The row a key-opened menu belongs to: the row the arrow keys last moved to, when it is still
// selected; else the first selected row; -1 with none selected.
int keyboardRow (const juce::ListBox& list);

// Where a key-opened menu shows: at the row, scrolled into view first, or at the top of the list
// when there is no row.
juce::PopupMenu::Options menuOptionsAtRow (juce::ListBox& list, int row);
} // namespace ContextMenuKeys
