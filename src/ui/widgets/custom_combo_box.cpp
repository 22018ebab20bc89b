/*
 * Joins a PopupMenu, a child label and a Value into one selector. Keys, the wheel, a popup result
 * and outside changes of the Value go through setSelectedId, which brings label, lastSelectedId
 * and Value into step and then notifies through the async updater. A popup runs from
 * showPopupIfNotActive, which sets popupShowing and posts showPopup, to popupFinished, which
 * clears the flag. An item counts as selected only while the label still shows its text. The label
 * is used without a null check nearly everywhere, so it has to exist from construction on.
 */
#include "ui/widgets/custom_combo_box.h"

#include "base/thread_checks.h"
#include "ui/hue_palette.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/typeface_names.h"
#include "ui/widgets/small_label.h"

namespace juce
{
namespace
{
// Used only when a look-and-feel without the box's methods is in use: a plain label over the
// whole box and no drawing, rather than a failed cast.
class FallbackMethods : public CustomComboBox::LookAndFeelMethods
{
public:
    void drawComboBox (Graphics&, int, int, bool, int, int, int, int, CustomComboBox&) override {}
    Font getComboBoxFont (CustomComboBox&) override { return {}; }
    Label* createComboBoxTextBox (CustomComboBox&) override { return new Label(); }
    void positionComboBoxText (CustomComboBox& box, Label& label) override { label.setBounds (box.getLocalBounds()); }
};

constexpr int textColourId = ComboBox::textColourId; // 0x1000a00
} // namespace

CustomComboBoxComponent::CustomComboBoxComponent()
    : PopupMenu::CustomComponent (true)
{
}

CustomComboBox::CustomComboBox (const String& name)
    : Component (name),
      emptyListText (TRANS ("(no choices)"))
{
    setRepaintsOnMouseActivity (true);
    // Builds the first label. setEditableText, setText, paint and others dereference it unchecked,
    // so this has to stay in the constructor.
    lookAndFeelChanged();
    selectedIdValue.addListener (this);
}

CustomComboBox::~CustomComboBox()
{
    selectedIdValue.removeListener (this);

    if (popupShowing)
    {
        popupShowing = false;
        PopupMenu::dismissAllActiveMenus();
        repaint();
    }

    label.reset();
    // Comes last so that it also cancels an update that labelTextChanged may have posted while the
    // label was being destroyed.
    cancelPendingUpdate();
}

CustomComboBox::LookAndFeelMethods& CustomComboBox::methods()
{
    if (auto* own = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return *own;

    // One instance serves all boxes; it can be shared because it holds no state.
    static FallbackMethods fallback;
    return fallback;
}

float CustomComboBox::baseFontHeight()
{
    auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel());
    return norvane != nullptr ? norvane->baseFontHeight : 10.0f;
}

//==============================================================================
void CustomComboBox::addItem (const String& text, int itemId)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (text.isNotEmpty() && itemId != 0)
        menu.addItem (itemId, text, true, false);
}

void CustomComboBox::addCustomItem (int itemId, std::unique_ptr<CustomComboBoxComponent> component,
                                    const String& title)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (itemId == 0 || component == nullptr)
        return;

    // The item keeps an empty text, so that the box takes the shown and the detail text from
    // the component; the title serves screen readers.
    component->setTitle (title);

    PopupMenu::Item item;
    item.itemID = itemId;
    // PopupMenu::Item holds its component by reference count, so ownership passes from the
    // unique_ptr to the item here.
    item.customComponent = component.release();
    menu.addItem (std::move (item));
}

void CustomComboBox::addSeparator()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    menu.addSeparator();
}

void CustomComboBox::clear()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    menu.clear();

    // The menu is already empty at this point. An editable box keeps its text, which may have been
    // typed and need not belong to an item.
    if (! label->isEditable())
        setSelectedId (0, sendNotificationAsync);
}

int CustomComboBox::getNumItems() const
{
    int n = 0;

    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            ++n;

    return n;
}

PopupMenu::Item* CustomComboBox::getItemForIndex (int index) const
{
    int n = 0;

    // The id is tested first, so n counts only selectable entries: with id 5, a separator and id
    // 7, index 1 gives the item with id 7. The pointer leads into the menu's own list and holds
    // only until the menu changes.
    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0 && n++ == index)
            return &it.getItem();

    return nullptr;
}

PopupMenu::Item* CustomComboBox::getItemForId (int itemId) const
{
    // Separators carry id 0, so a search for it would find one of them. With duplicate ids, the
    // loop below returns the first in menu order.
    if (itemId == 0)
        return nullptr;

    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId)
            return &it.getItem();

    return nullptr;
}

namespace
{
CustomComboBoxComponent* customComponentOf (const PopupMenu::Item& item)
{
    // A text item has a null component, and the cast of a null pointer gives null, so callers need
    // only one test.
    return dynamic_cast<CustomComboBoxComponent*> (item.customComponent.get());
}

// The text the box shows for an item: its own, or its component's when it has none.
String shownTextOf (const PopupMenu::Item& item)
{
    if (item.text.isEmpty())
        if (auto* custom = customComponentOf (item))
            return custom->getText();

    return item.text;
}
} // namespace

String CustomComboBox::getItemText (int index) const
{
    if (auto* item = getItemForIndex (index))
        return shownTextOf (*item);

    return {};
}

//==============================================================================
void CustomComboBox::setSelectedId (int itemId, NotificationType notification)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // An id without an item gives an empty label text, yet the id is still stored below;
    // getSelectedId then returns 0 because it finds no such item.
    auto* item = getItemForId (itemId);
    auto newText = item != nullptr ? item->text : String();

    if (newText.isNotEmpty())
    {
        detailText.clear();
    }
    else if (item != nullptr)
    {
        if (auto* custom = customComponentOf (*item))
        {
            newText = custom->getText();
            detailText = custom->getDetailText();
        }
    }

    // The text is compared too, so choosing the same item again restores a label that was edited:
    // with item 3 "Saw" selected and "Sine" typed over it, setSelectedId (3) puts "Saw" back and
    // notifies.
    if (lastSelectedId != itemId || label->getText() != newText)
    {
        // Silent, because labelTextChanged would otherwise notify the listeners even when the
        // caller asked for dontSendNotification.
        label->setText (newText, dontSendNotification);
        // Set together with the Value, so that valueChanged finds both equal when the Value
        // reports this change and does not select again.
        lastSelectedId = itemId;
        selectedIdValue = itemId;
        repaint();
        sendChange (notification);
    }
}

int CustomComboBox::getSelectedId() const
{
    if (auto* item = getItemForId (selectedIdValue.getValue()))
        if (label->getText() == shownTextOf (*item))
            return item->itemID;

    return 0;
}

int CustomComboBox::getSelectedItemIndex() const
{
    const int selected = selectedIdValue.getValue();

    if (selected == 0)
        return -1;

    int n = 0, index = -1;

    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto id = it.getItem().itemID;

        if (id == selected)
        {
            index = n;
            break;
        }

        if (id != 0)
            ++n;
    }

    // Text typed over the selected item means that nothing is selected, as in getSelectedId.
    if (index >= 0 && label->getText() != getItemText (index))
        return -1;

    return index;
}

bool CustomComboBox::nudgeSelectedItem (int delta)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto count = getNumItems();

    // Stops at the ends without wrapping. With nothing selected the index is -1, so a delta of 1
    // starts at item 0, while -1 starts at -2 and fails at once. The delta is also the step, so it
    // has to be non-zero: with five items, index 1 and delta 2, a disabled item 3 leads to 5,
    // which is out of range.
    for (auto i = getSelectedItemIndex() + delta; isPositiveAndBelow (i, count); i += delta)
    {
        if (auto* item = getItemForIndex (i); item != nullptr && item->isEnabled)
        {
            setSelectedId (item->itemID, sendNotificationAsync);
            return true;
        }
    }

    return false;
}

void CustomComboBox::setText (const String& text, NotificationType notification)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        // Compares the item's own text, not shownTextOf, so a custom item is not found by the text
        // its component shows.
        if (it.getItem().itemID != 0 && it.getItem().text == text)
        {
            setSelectedId (it.getItem().itemID, notification);
            return;
        }
    }

    // Both ids go to 0 together. If lastSelectedId kept the old id, valueChanged would call
    // setSelectedId (0), which empties the label and loses the text set below.
    lastSelectedId = 0;
    selectedIdValue = 0;
    repaint();

    if (label->getText() != text)
    {
        label->setText (text, dontSendNotification);
        sendChange (notification);
    }
}

String CustomComboBox::getText() const
{
    return label->getText();
}

void CustomComboBox::setTextWhenNothingSelected (const String& text)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (placeholderText != text)
    {
        placeholderText = text;
        repaint();
    }
}

void CustomComboBox::setEditableText (bool editable)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (label->isEditableOnSingleClick() != editable || label->isEditableOnDoubleClick() != editable)
    {
        label->setEditable (editable, editable, false);
        labelEditState = editable ? EditState::editable : EditState::notEditable;
        // The box takes the keyboard itself only while the label is not editable; otherwise arrow
        // keys and Return belong to the text editor.
        setWantsKeyboardFocus (! editable);
        resized();
    }
}

bool CustomComboBox::isTextEditable() const
{
    return label->isEditable();
}

void CustomComboBox::addListener (Listener* listener)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    listeners.add (listener);
}

void CustomComboBox::removeListener (Listener* listener)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    listeners.remove (listener);
}

void CustomComboBox::sendChange (NotificationType notification)
{
    if (notification == dontSendNotification)
        return;

    // Changes made before the message loop runs again merge into one callback. The synchronous
    // case flushes that same pending update, so an earlier waiting change is not reported a second
    // time.
    triggerAsyncUpdate();

    if (notification == sendNotificationSync)
        handleUpdateNowIfNeeded();
}

void CustomComboBox::handleAsyncUpdate()
{
    // A listener may delete the box; the checker then ends the iteration before the deleted object
    // is touched.
    Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.comboBoxChanged (this); });
}

//==============================================================================
void CustomComboBox::showPopupIfNotActive()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (popupShowing)
        return;

    // Set at the request, not at the opening, so that the drag and the mouse-up of the same click,
    // which also call this, do not post a second popup.
    popupShowing = true;

    // Posted rather than opened within the mouse or key event, so that popups that this event
    // closes can go first.
    MessageManager::callAsync ([safe = SafePointer<CustomComboBox> (this)] {
        if (safe != nullptr)
            safe->showPopup();
    });
}

void CustomComboBox::showPopup()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& ownLookAndFeel = getLookAndFeel();
    const auto selected = getSelectedId();

    const auto options = PopupMenu::Options()
                             .withTargetComponent (this)
                             .withItemThatMustBeVisible (selected)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (label->getHeight());

    // The menu can outlive the box, so the callback goes through a SafePointer, which is null once
    // the box is deleted.
    auto completion = [safe = SafePointer<CustomComboBox> (this)] (int result) {
        if (safe != nullptr)
            safe->popupFinished (result);
    };

    if (menu.getNumItems() == 0)
    {
        // A separate menu, so the box's own stays empty. Its single row is disabled and cannot be
        // chosen, so the completion only ends the popup and selects nothing.
        PopupMenu empty;
        empty.addItem (1, emptyListText, false, false);
        empty.setLookAndFeel (&ownLookAndFeel);
        empty.showMenuAsync (options, std::move (completion));
        return;
    }

    for (PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        // Without this test a box with nothing selected (selected is 0) would tick entries such as
        // separators, whose id is 0 too.
        if (item.itemID != 0)
            item.isTicked = item.itemID == selected;

        // The same component is shown again in each popup, so the highlight left from the last one
        // has to be cleared.
        if (auto* component = item.customComponent.get())
        {
            component->setHighlighted (false);
            component->repaint();

            if (auto* custom = dynamic_cast<CustomComboBoxComponent*> (component))
                custom->selected = item.itemID == selected;
        }
    }

    menu.setLookAndFeel (&ownLookAndFeel);
    menu.showMenuAsync (options, std::move (completion));
}

void CustomComboBox::popupFinished (int result)
{
    if (popupShowing)
    {
        popupShowing = false;
        PopupMenu::dismissAllActiveMenus();
        repaint();
    }

    // A menu dismissed without a choice gives 0, which leaves the selection alone; this is why
    // addItem and addCustomItem refuse id 0.
    if (result != 0)
        setSelectedId (result, sendNotificationAsync);
}

//==============================================================================
void CustomComboBox::mouseDown (const MouseEvent& e)
{
    // Makes mouseDrag arrive about every 300 ms even while the mouse rests; mouseDrag then
    // shortens this to 50 ms.
    beginDragAutoRepeat (300);
    pressed = isEnabled() && ! e.mods.isPopupMenu();

    // Presses on the label arrive here too, through its mouse listener. On an editable label they
    // are meant for the text, so only a press on the box itself opens the popup.
    if (pressed && (e.eventComponent == this || ! label->isEditable()))
        showPopupIfNotActive();
}

void CustomComboBox::mouseDrag (const MouseEvent& e)
{
    beginDragAutoRepeat (50);

    // Unlike a click, a real drag opens the popup even when it began on an editable label.
    if (pressed && e.mouseWasDraggedSinceMouseDown())
        showPopupIfNotActive();
}

void CustomComboBox::mouseUp (const MouseEvent& e)
{
    if (! pressed)
        return;

    pressed = false;
    repaint();

    // An event from the label carries the label's coordinates, while reallyContains expects the
    // box's. A release outside the box opens nothing.
    const auto local = e.getEventRelativeTo (this);

    if (reallyContains (local.getPosition(), true) && (e.eventComponent == this || ! label->isEditable()))
        showPopupIfNotActive();
}

void CustomComboBox::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    if (popupShowing || ! wheelEnabled || e.eventComponent != this || wheel.deltaY == 0.0f)
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    const auto before = wheelAccumulator;
    // Small wheel moves add up until the integer part changes. Two moves of 0.15 go from 0 to 0.75
    // to 1.5, so the second calls nudgeSelectedItem (-1), the previous item; one move of 0.5 from
    // 0 reaches 2.5 and nudges by -2.
    wheelAccumulator += wheel.deltaY * 5.0f;
    const auto oldSteps = (int) before, newSteps = (int) wheelAccumulator;

    if (oldSteps != newSteps)
        nudgeSelectedItem (oldSteps - newSteps);
}

bool CustomComboBox::keyPressed (const KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == KeyPress::upKey || code == KeyPress::leftKey)
    {
        nudgeSelectedItem (-1);
        // Claimed even when the nudge found nothing, so an arrow key at the end of the list does
        // not travel on to the parent.
        return true;
    }

    if (code == KeyPress::downKey || code == KeyPress::rightKey)
    {
        nudgeSelectedItem (1);
        return true;
    }

    if (code == KeyPress::returnKey)
    {
        showPopupIfNotActive();
        return true;
    }

    return false;
}

bool CustomComboBox::keyStateChanged (bool isKeyDown)
{
    return isKeyDown
        && (KeyPress::isKeyCurrentlyDown (KeyPress::upKey) || KeyPress::isKeyCurrentlyDown (KeyPress::leftKey)
            || KeyPress::isKeyCurrentlyDown (KeyPress::downKey) || KeyPress::isKeyCurrentlyDown (KeyPress::rightKey));
}

void CustomComboBox::focusGained (FocusChangeType)
{
    repaint();
}

void CustomComboBox::focusLost (FocusChangeType)
{
    repaint();
}

void CustomComboBox::enablementChanged()
{
    repaint(); // an open popup stays open
}

//==============================================================================
void CustomComboBox::parentHierarchyChanged()
{
    // A box without a look-and-feel of its own inherits its parent's, so a new parent may call for
    // a different label.
    lookAndFeelChanged();
}

void CustomComboBox::colourChanged()
{
    // The label holds copies of the box's colours, which have to be taken again.
    lookAndFeelChanged();
}

void CustomComboBox::lookAndFeelChanged()
{
    repaint();

    std::unique_ptr<Label> newLabel (methods().createComboBoxTextBox (*this));

    // Null only on the first call, from the constructor.
    if (label != nullptr)
    {
        newLabel->setEditable (label->isEditable(), false, false);
        newLabel->setJustificationType (label->getJustificationType());
        newLabel->setTooltip (label->getTooltip());
        newLabel->setText (label->getText(), dontSendNotification);
    }

    // The new label is in place before the old one is destroyed, so code that runs during the
    // destruction still finds a valid label.
    std::swap (label, newLabel);
    newLabel.reset();

    addAndMakeVisible (label.get());

    const auto state = label->isEditable() ? EditState::editable : EditState::notEditable;

    // The state starts as unknown, so the first build always sets the focus wish. Later rebuilds
    // with the same editability leave it alone, and an owner's own setWantsKeyboardFocus survives
    // them.
    if (state != labelEditState)
    {
        labelEditState = state;
        setWantsKeyboardFocus (state == EditState::notEditable);
    }

    label->addListener (this);
    // With false, events from the label's children, such as its text editor, are not passed to the
    // box.
    label->addMouseListener (this, false);

    label->setColour (Label::backgroundColourId, Colours::transparentBlack);
    label->setColour (Label::textColourId, findColour (textColourId));
    label->setColour (TextEditor::textColourId, findColour (textColourId));
    label->setColour (TextEditor::backgroundColourId, Colours::transparentBlack);
    label->setColour (TextEditor::highlightColourId, findColour (TextEditor::highlightColourId));
    label->setColour (TextEditor::outlineColourId, Colours::transparentBlack);

    resized();
}

void CustomComboBox::resized()
{
    // A box without a size, as during construction, has nothing to lay out yet.
    if (getWidth() > 0 && getHeight() > 0)
        methods().positionComboBoxText (*this, *label);
}

void CustomComboBox::paint (Graphics& g)
{
    // Set from painting, the text colour follows a hue change at the next repaint; a change of
    // the box's colour rebuilds the label.
    const Colour bright (huePaletteFor (*this, hue).bright);
    // An unchanged colour does not call colourChanged; otherwise the repaint in lookAndFeelChanged
    // would keep painting going forever. After a change the label is a new object, so no pointer
    // to it may be kept across this line.
    setColour (textColourId, bright);
    label->setColour (SmallLabel::textColourId, bright);

    // Everything right of the label is the button area: a box 120 wide with a label ending at 100
    // gives a button at x = 100, 20 wide.
    const auto labelRight = label->getRight();
    methods().drawComboBox (g, getWidth(), getHeight(), pressed, labelRight, 0, getWidth() - labelRight, getHeight(),
                            *this);

    const auto area = label->getBounds();
    const auto textColour = findColour (textColourId);
    const auto base = baseFontHeight();

    if (placeholderText.isNotEmpty() && label->getText().isEmpty() && ! label->isBeingEdited())
    {
        g.setColour (textColour);
        g.setFont (getLookAndFeel().getPopupMenuFont().withPointHeight (base));
        g.drawText (placeholderText, area.getX() + 9, area.getY(), area.getWidth() >= 10 ? area.getWidth() - 9 : 0,
                    area.getHeight(), Justification::centredLeft, true);
    }

    // The detail text in 5/7 of the text colour's brightness.
    constexpr auto dim = 0.71428573f;
    // A red of 240 becomes 171; the alpha stays as it is.
    g.setColour (Colour ((uint8) ((float) textColour.getRed() * dim), (uint8) ((float) textColour.getGreen() * dim),
                         (uint8) ((float) textColour.getBlue() * dim), textColour.getAlpha()));
    g.setFont (Font (TypefaceNames::text55, 10.0f, Font::plain).withPointHeight (base));
    // As many lines as fit in the label's font, and at least one: a height of 40 with a font
    // height of 16 gives 2.
    const auto lines = jmax (1, (int) ((float) area.getHeight() / label->getFont().getHeight()));
    g.drawFittedText (detailText, area.getX() + 2, area.getY() + 1, jmax (0, area.getWidth() - 4),
                      jmax (0, area.getHeight() - 2), Justification::centredRight, lines, 0.0f);
}

//==============================================================================
String CustomComboBox::getTooltip()
{
    return label->getTooltip();
}

void CustomComboBox::setTooltip (const String& newTooltip)
{
    SettableTooltipClient::setTooltip (newTooltip);
    // getTooltip reads the label's copy, and lookAndFeelChanged carries that copy over to a new
    // label.
    label->setTooltip (newTooltip);
}

void CustomComboBox::labelTextChanged (Label*)
{
    // Typed text leaves the ids as they are; getSelectedId returns 0 as soon as the text differs
    // from the item's.
    triggerAsyncUpdate();
}

void CustomComboBox::valueChanged (Value&)
{
    // Differs only when the Value was changed from outside, through getSelectedIdAsValue; the
    // box's own changes have already updated lastSelectedId.
    if (lastSelectedId != (int) selectedIdValue.getValue())
        setSelectedId (selectedIdValue.getValue(), sendNotificationAsync);
}
} // namespace juce
