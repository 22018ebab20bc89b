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
    if (auto* control = focused.getComponent())
        control->removeKeyListener (this);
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
    follow (focusedNow);
}

void KeyboardFocusRing::mouseDown (const juce::MouseEvent&)
{
    lastInputWasPointer = true;
    update();
}

bool KeyboardFocusRing::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Told before the control acts on the key, so that a focus the key moves (Tab, Return on a
    // page's button) shows its ring.
    lastInputWasPointer = false;
    update();
    return false;
}

void KeyboardFocusRing::follow (juce::Component* focusedNow)
{
    if (focusedNow != focused.getComponent())
    {
        if (auto* before = focused.getComponent())
            before->removeKeyListener (this);
        focused = focusedNow;
        watcher = focusedNow != nullptr ? std::make_unique<FocusedWatcher> (*focusedNow, *this) : nullptr;
        if (focusedNow != nullptr)
            focusedNow->addKeyListener (this);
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
    const auto shows = control != nullptr && ! lastInputWasPointer && control->hasKeyboardFocus (false);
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
