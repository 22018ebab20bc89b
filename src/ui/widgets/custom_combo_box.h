#pragma once

#include "ui/widgets/has_hue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class CustomComboBox;

// A row of a CustomComboBox's popup drawn by a component of its own. The box shows getText in
// its label when the row's item is selected and keeps getDetailText as a second, right-aligned
// text; before each popup it sets `selected` to whether this row's item is the selected one.
class CustomComboBoxComponent : public PopupMenu::CustomComponent
{
public:
    CustomComboBoxComponent();

    virtual String getText() = 0;
    virtual String getDetailText() = 0;

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomComboBoxComponent)
};

// The program's drop-down selector, modelled on juce::ComboBox: the choices are PopupMenu items
// (a text item has a text; a custom item has none and a CustomComboBoxComponent instead), the
// selected item's text shows in a child label, the popup opens on a click, Return or a drag,
// arrow keys and the wheel step through the choices, and every change reaches the listeners
// asynchronously (or synchronously when asked). Beyond juce::ComboBox: it is tinted by its hue
// (its text colour is the hue's bright colour, refreshed at every paint), a custom item's
// detail text is drawn right-aligned, it is drawn through its own LookAndFeelMethods, disabling
// it does not close an open popup, nothing is highlighted initially in the popup, and the wheel
// steps by the integer part of an accumulator that is never reset.
//
// The label is rebuilt on every look-and-feel, parent and colour change; its text, editability,
// justification and tooltip survive. Message thread only.
class CustomComboBox : public Component,
                       public SettableTooltipClient,
                       public Label::Listener,
                       public Value::Listener,
                       public AsyncUpdater,
                       public ::HasHue
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxChanged (CustomComboBox* comboBoxThatHasChanged) = 0;
    };

    // Implemented by the look-and-feel in use (LookAndFeelNorvane); the box cross-casts to it.
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        virtual void drawComboBox (Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                   int buttonW, int buttonH, CustomComboBox&) = 0;
        virtual Font getComboBoxFont (CustomComboBox&) = 0;
        virtual Label* createComboBoxTextBox (CustomComboBox&) = 0; // the box owns it
        virtual void positionComboBoxText (CustomComboBox&, Label&) = 0;
    };

    explicit CustomComboBox (const String& name = {});
    ~CustomComboBox() override;

    //==== items
    // Ignored when the text is empty or the id is 0.
    void addItem (const String& text, int itemId);
    // The row shows the component; the title becomes its accessible title. Ignored for id 0.
    void addCustomItem (int itemId, std::unique_ptr<CustomComboBoxComponent> component, const String& title);
    void addSeparator();
    // Unless the label is editable, also selects nothing (asynchronous notification).
    void clear();

    int getNumItems() const;                            // entries with a non-zero id
    PopupMenu::Item* getItemForIndex (int index) const; // index among those entries, menu order
    PopupMenu::Item* getItemForId (int itemId) const;
    String getItemText (int index) const; // a custom item's component text when the item has none

    //==== selection
    void setSelectedId (int itemId, NotificationType notification = sendNotificationAsync);
    // 0 unless the label still shows the selected item's text.
    int getSelectedId() const;
    int getSelectedItemIndex() const;
    // Selects the first enabled item from the selected index + delta on, stepping by delta.
    bool nudgeSelectedItem (int delta);
    // Selects the item with exactly this text, or shows the text with nothing selected.
    void setText (const String& text, NotificationType notification = sendNotificationAsync);
    String getText() const;
    const String& getDetailText() const noexcept { return detailText; }
    Value& getSelectedIdAsValue() noexcept { return selectedIdValue; }

    void setTextWhenNothingSelected (const String& text);
    const String& getTextWhenNothingSelected() const noexcept { return placeholderText; }

    // The label editable on single and double click (focus loss keeps typed text) or not at all.
    void setEditableText (bool editable);
    bool isTextEditable() const;

    void setScrollWheelEnabled (bool enabled) noexcept { wheelEnabled = enabled; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==== popup
    // True from the request of a popup until its completion.
    bool isPopupActive() const noexcept { return popupShowing; }
    // Posts the opening of the popup, unless one is requested or open already.
    void showPopupIfNotActive();
    virtual void showPopup();

    Label& getLabel() const noexcept { return *label; }

    //==== Component and listener overrides
    void mouseDown (const MouseEvent&) override;
    void mouseDrag (const MouseEvent&) override;
    void mouseUp (const MouseEvent&) override;
    void mouseWheelMove (const MouseEvent&, const MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void paint (Graphics&) override;
    bool keyPressed (const KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void colourChanged() override;
    String getTooltip() override;
    void setTooltip (const String& newTooltip) override;
    void labelTextChanged (Label*) override;
    void valueChanged (Value&) override;
    void handleAsyncUpdate() override;

private:
    enum class EditState
    {
        unknown,
        notEditable,
        editable
    };

    LookAndFeelMethods& methods();
    float baseFontHeight();
    void sendChange (NotificationType notification);
    void popupFinished (int result);

    PopupMenu menu;
    Value selectedIdValue;
    int lastSelectedId = 0;
    bool pressed = false;
    bool popupShowing = false;
    bool wheelEnabled = false;
    float wheelAccumulator = 0.0f;
    ListenerList<Listener> listeners;
    std::unique_ptr<Label> label;
    String placeholderText;
    String emptyListText;
    EditState labelEditState = EditState::unknown;
    String detailText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomComboBox)
};
} // namespace juce
