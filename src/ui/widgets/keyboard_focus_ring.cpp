#include "ui/widgets/keyboard_focus_ring.h"

#include "base/thread_checks.h"

// Follows the focused control and its parents as they move, resize, show or hide.
class KeyboardFocusRing::FocusedWatcher : public juce::ComponentMovementWatcher
{
public:
    FocusedWatcher (juce::Component& control, KeyboardFocusRing& ringToUpdate) : juce::ComponentMovementWatcher (&control), ring (ringToUpdate) {}

    void componentMovedOrResized (bool, bool) override { ring.update(); }
    void componentPeerChanged() override { ring.update(); }
    void componentVisibilityChanged() override { ring.update(); }

private:
    KeyboardFocusRing& ring;
};

KeyboardFocusRing::KeyboardFocusRing()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAlwaysOnTop (true);
    auto& desktop = juce::Desktop::getInstance();
    desktop.addFocusChangeListener (this);
    desktop.addGlobalMouseListener (this);
}

KeyboardFocusRing::~KeyboardFocusRing()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeGlobalMouseListener (this);
    desktop.removeFocusChangeListener (this);
}

void KeyboardFocusRing::parentHierarchyChanged()
{
    parentSizeChanged();
}

void KeyboardFocusRing::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
    update();
}

void KeyboardFocusRing::globalFocusChanged (juce::Component* focusedNow)
{
    // Told after the change: a mouse press that moved the focus has already been seen (below), so the
    // control it focused stays without a ring; anything else that moves the focus shows one.
    if (focusedNow != focusedByPointer.getComponent())
        focusedByPointer = nullptr;
    follow (focusedNow);
}

void KeyboardFocusRing::mouseDown (const juce::MouseEvent&)
{
    // The framework moves the focus before it tells of the press.
    focusedByPointer = juce::Component::getCurrentlyFocusedComponent();
    update();
}

void KeyboardFocusRing::follow (juce::Component* focusedNow)
{
    if (focusedNow != focused.getComponent())
    {
        focused = focusedNow;
        watcher = focusedNow != nullptr ? std::make_unique<FocusedWatcher> (*focusedNow, *this) : nullptr;
    }
    update();
}

juce::Rectangle<int> KeyboardFocusRing::areaOf (juce::Component& control) const
{
    auto* parent = getParentComponent();
    if (parent == nullptr || ! parent->isParentOf (&control) || ! control.isShowing())
        return {};
    // Only the part that shows: a control in a scrolled or clipped place is cut by each of its parents.
    auto area = parent->getLocalArea (&control, control.getLocalBounds());
    for (auto* above = control.getParentComponent(); above != nullptr && above != parent; above = above->getParentComponent())
        area = area.getIntersection (parent->getLocalArea (above, above->getLocalBounds()));
    if (area.isEmpty())
        return {};
    // Around it, outside: text that starts at a control's edge (a link, a path box) stays clear of
    // the ring. Only at the edge of the ring's own area does the ring come inside.
    return getLocalArea (parent, area.expanded (ringThickness).getIntersection (parent->getLocalBounds()));
}

void KeyboardFocusRing::update()
{
    auto* control = focused.getComponent();
    const auto shows = control != nullptr && control != focusedByPointer.getComponent() && control->hasKeyboardFocus (false);
    const auto area = shows ? areaOf (*control) : juce::Rectangle<int>();
    if (area == ringArea)
        return;
    repaint (ringArea);
    ringArea = area;
    repaint (ringArea);
}

void KeyboardFocusRing::paint (juce::Graphics& g)
{
    auto* control = focused.getComponent();
    if (ringArea.isEmpty() || control == nullptr)
        return;
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        methods->drawKeyboardFocusRing (g, ringArea, *control);
        return;
    }
    g.setColour (findColour (juce::TextEditor::focusedOutlineColourId));
    g.drawRect (ringArea, ringThickness);
}
