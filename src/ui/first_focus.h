#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the keyboard starts when a page comes into view: the first control of the page, in reading
// order, that the page marked as its place to start (Connect, a table), else the first one marked as
// a fallback, else its first control that takes the focus at all. Message thread only.
namespace FirstFocus
{
void mark (juce::Component& control);
bool isMarked (const juce::Component& control);
// A place to start only when the page in view marks none of its own (the device view's menu, for a
// page without controls).
void markFallback (juce::Component& control);

// The control giveTo would focus; nullptr when the page is not showing or holds none that can take it.
juce::Component* find (juce::Component& page);

// The page's first marked control that is showing, enabled or not (a disabled one cannot take the
// focus yet); nullptr for none.
juce::Component* findMarked (juce::Component& page);

// Whether the focus may be moved into the component: it is showing, and the focus is in its window,
// or nowhere while the program is in front (never taken from another program).
bool mayMoveFocusTo (const juce::Component& component);

// Focuses that control. False when there is none, or the window system refused the focus.
[[nodiscard]] bool giveTo (juce::Component& page);
} // namespace FirstFocus
