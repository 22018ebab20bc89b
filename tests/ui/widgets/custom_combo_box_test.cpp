/*
 * Exercises the combo box with text items and custom rows, first by direct calls and then through
 * real popup menus. The shared fixture owns the box and a listener that counts changes.
 * Asynchronous changes reach that listener only when posted messages run, so a test changes the
 * box, delivers the messages and then compares a running total. The popup tests put the box in a
 * desktop window, wait for a modal component to appear, and after closing it wait for the box's
 * own popup flag to clear as well.
 */
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/posted_messages.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/custom_combo_box.h"

#include <memory>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::pumpUntil;
using ferrin::testing::runPostedMessages;

// A custom item with a fixed text and detail. It fills itself with another colour while selected,
// a flag it inherits and which the popup tests read through the pointer that addItems returns.
class Row : public juce::CustomComboBoxComponent
{
public:
    Row (juce::String shown, juce::String detail) : text (std::move (shown)), details (std::move (detail)) {}

    juce::String getText() override { return text; }
    juce::String getDetailText() override { return details; }
    void getIdealSize (int& w, int& h) override { w = 180, h = 24; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (selected ? 0xff3070a0 : 0xff303030)); }

    juce::String text, details;
};

// Counts callbacks and never resets, so the expected numbers in a test are totals since its start,
// not counts per step.
class Changes : public juce::CustomComboBox::Listener
{
public:
    void comboBoxChanged (juce::CustomComboBox*) override { ++count; }
    int count = 0;
};

class CustomComboBoxTest : public LookAndFeelTest
{
protected:
    CustomComboBoxTest()
    {
        box.setSize (200, 24);
        box.addListener (&changes);
    }

    // changes is declared after box and is therefore destroyed first. Removing it here, while both
    // still exist, keeps the box from holding a listener that is gone.
    ~CustomComboBoxTest() override { box.removeListener (&changes); }

    // Items 1 "One", 2 "Two", 3 a custom row "Device" with detail "connected".
    Row* addItems()
    {
        box.addItem ("One", 1);
        box.addItem ("Two", 2);
        auto row = std::make_unique<Row> ("Device", "connected");
        // The pointer has to be taken before the move empties the unique_ptr. The row belongs to
        // the box from then on, so the pointer is good only while the box keeps the item.
        auto* raw = row.get();
        box.addCustomItem (3, std::move (row), "Device");
        return raw;
    }

    // Delivers whatever is pending before reading the total. An unchanged result therefore proves
    // that nothing was sent, not merely that nothing has arrived yet.
    int sentAfterDelivery()
    {
        EXPECT_TRUE (runPostedMessages());
        return changes.count;
    }

    juce::CustomComboBox box { "box" };
    Changes changes;
};

// Builds an event that can be passed straight to a mouse handler, without a window. The component
// serves as both the event's target and its originator, and the press and the event share one time
// and place, so it reads as a single click without a drag.
juce::MouseEvent eventOn (juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre (10.0f, 10.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(),
             centre,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             now,
             centre,
             now,
             1,
             false };
}

// Six additions leave three items, with indices 0 to 2. Index 3 is just past the end and must give
// an empty text and a null item instead of failing.
TEST_F (CustomComboBoxTest, ItemsAndIndices)
{
    addItems();
    box.addSeparator();
    box.addItem ("", 4);
    box.addItem ("Zero", 0);

    EXPECT_EQ (box.getNumItems(), 3) << "empty texts, id 0 and the separator are no items";
    EXPECT_EQ (box.getItemText (2), "Device") << "a custom item's text is its component's";
    EXPECT_EQ (box.getItemText (3), "");
    EXPECT_EQ (box.getItemForIndex (1)->itemID, 2);
    EXPECT_EQ (box.getItemForIndex (3), nullptr);
    EXPECT_EQ (box.getItemForId (0), nullptr);
    EXPECT_EQ (box.getItemForId (3)->customComponent->getTitle(), "Device");
    // The item itself stores no text for a custom row, so the "Device" that getItemText gave above
    // must have come from the component.
    EXPECT_TRUE (box.getItemForId (3)->text.isEmpty());
}

TEST_F (CustomComboBoxTest, SelectionAndDetailText)
{
    addItems();

    box.setSelectedId (3, juce::sendNotificationAsync);
    EXPECT_EQ (box.getText(), "Device");
    EXPECT_EQ (box.getDetailText(), "connected");
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    const auto recording = ferrin::testing::recordPainting (box);
    const auto detail = recording->findTextRun ("connected");
    ASSERT_TRUE (detail.has_value()) << "the detail text is drawn";
    EXPECT_NEAR (detail->bounds.getRight(), (float) box.getLabel().getRight() - 2.0f, 1.5f) << "right-aligned";
    const auto text = box.findColour (juce::ComboBox::textColourId);
    // The detail is drawn in a darker shade of the text colour. The cast cuts off the fraction, so
    // a red of 240 would give 171 from 171.43.
    EXPECT_EQ (detail->colour.getRed(), (juce::uint8) (text.getRed() * 0.71428573f));

    box.setSelectedId (1, juce::sendNotificationAsync);
    EXPECT_EQ (box.getDetailText(), "") << "a text item empties it";

    // Selecting the custom row again brings the detail text back. Without this step the check
    // below could not tell a detail that was kept from one that was already empty.
    box.setSelectedId (3, juce::sendNotificationAsync);
    box.setSelectedId (0, juce::sendNotificationAsync);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getDetailText(), "connected") << "id 0 keeps it";
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

// The total grows through the test: 1 after the first selection, 2 after the synchronous one, 3
// through the shared value and 4 after the two texts.
TEST_F (CustomComboBoxTest, ChangesReachListenersOnceAndAsynchronously)
{
    addItems();

    box.setSelectedId (2, juce::sendNotificationAsync);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (sentAfterDelivery(), 1);

    box.setSelectedId (2, juce::sendNotificationAsync);
    EXPECT_EQ (sentAfterDelivery(), 1) << "the same id and text send nothing";

    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (changes.count, 2) << "synchronous when asked";
    EXPECT_EQ (sentAfterDelivery(), 2);

    box.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (sentAfterDelivery(), 2);

    box.getSelectedIdAsValue() = 3; // values tell their listeners asynchronously
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "Device"; })) << "a shared value drives the selection";
    // The text may change before the listener has been told, so the count is waited for
    // separately.
    EXPECT_TRUE (pumpUntil ([&] { return changes.count == 3; }));

    // Setting a text also looks for an item that shows it: "One" selects id 1, while "free text"
    // matches no item and leaves id 0 with the text still displayed.
    box.setText ("One", juce::sendNotificationAsync);
    EXPECT_EQ (box.getSelectedId(), 1);
    box.setText ("free text", juce::sendNotificationAsync);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "free text");
    EXPECT_EQ (sentAfterDelivery(), 4) << "both changes before the delivery merge";
}

TEST_F (CustomComboBoxTest, AnEditedLabelNoLongerSelects)
{
    addItems();
    box.setSelectedId (2, juce::dontSendNotification);

    // The text is changed on the label itself and without a notification. The selection must still
    // read as none, because the label no longer shows the text of item 2.
    box.getLabel().setText ("Twoo", juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

// With items 2 and 4 disabled, only 1, 3 and 5 can be reached. A nudge goes to the next enabled
// item in its direction and returns whether there was one.
TEST_F (CustomComboBoxTest, Nudging)
{
    addItems();
    box.addItem ("Four", 4);
    box.addItem ("Five", 5);
    box.getItemForId (2)->isEnabled = false;
    box.getItemForId (4)->isEnabled = false;

    box.setSelectedId (5, juce::dontSendNotification);
    EXPECT_FALSE (box.nudgeSelectedItem (1)) << "off the end";
    EXPECT_EQ (box.getSelectedId(), 5);
    EXPECT_EQ (sentAfterDelivery(), 0);

    EXPECT_TRUE (box.nudgeSelectedItem (-1));
    EXPECT_EQ (box.getSelectedId(), 3) << "over the disabled item";
    EXPECT_TRUE (box.nudgeSelectedItem (-1));
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_FALSE (box.nudgeSelectedItem (-1));
    // Both successful nudges, 5 to 3 and 3 to 1, happened before this delivery, so the listener
    // hears of them once.
    EXPECT_EQ (sentAfterDelivery(), 1);
}

TEST_F (CustomComboBoxTest, WheelStepsByTheAccumulatorsIntegerPart)
{
    addItems();
    box.setSelectedId (3, juce::dontSendNotification);

    juce::MouseWheelDetails wheel {};
    // Each event with this delta adds 0.5 to the accumulator, and the box steps back one item
    // whenever the integer part grows: 0.5 stays on 3, 1.0 steps to 2 and 1.5 stays there.
    wheel.deltaY = 0.1f;

    // While the wheel is off, the event must not feed the accumulator either. If its 0.5 were
    // kept, the first event after enabling would reach 1.0 and already select item 2.
    box.mouseWheelMove (eventOn (box), wheel);
    EXPECT_EQ (box.getSelectedId(), 3) << "the wheel is off by default";

    box.setScrollWheelEnabled (true);
    const int expected[] = { 3, 2, 2 }; // accumulator 0.5, 1.0, 1.5

    for (const auto id : expected)
    {
        box.mouseWheelMove (eventOn (box), wheel);
        EXPECT_EQ (box.getSelectedId(), id);
    }

    box.mouseWheelMove (eventOn (box.getLabel()), wheel);
    box.mouseWheelMove (eventOn (box), wheel); // 2.0
    EXPECT_EQ (box.getSelectedId(), 1) << "only events of the box itself count";
}

TEST_F (CustomComboBoxTest, RightButtonAndModifiedKeysDoNothing)
{
    addItems();
    box.setSelectedId (2, juce::dontSendNotification);

    box.mouseDown (eventOn (box, juce::ModifierKeys::rightButtonModifier));
    box.mouseUp (eventOn (box, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (box.isPopupActive()) << "not pressed, no popup";

    // Three keys with three modifiers each give nine combinations. Returning false leaves the key
    // unused, so that it can travel on to the parent component as a possible shortcut.
    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
    {
        for (const auto mod : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                juce::ModifierKeys::altModifier })
        {
            EXPECT_FALSE (box.keyPressed (juce::KeyPress (key, juce::ModifierKeys (mod), 0)));
        }
    }

    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_FALSE (box.isPopupActive());

    // Without a modifier, down goes forward from 2 to 3 and left goes back to 2. Both are
    // consumed, while a plain letter is passed on.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_FALSE (box.keyPressed (juce::KeyPress ('a')));
}

TEST_F (CustomComboBoxTest, ClearKeepsTheTextOfAnEditableLabel)
{
    addItems();
    box.setSelectedId (1, juce::dontSendNotification);
    box.setEditableText (true);

    // An editable label may hold text that never was an item, so clearing the items leaves it
    // alone, and with the text unchanged no listener is called.
    box.clear();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getText(), "One");
    EXPECT_EQ (sentAfterDelivery(), 0);

    box.setEditableText (false);
    // The items are already gone, but the label is no longer editable, so this second call empties
    // the text. Going from "One" to nothing is the single change that is counted.
    box.clear();
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (sentAfterDelivery(), 1);
}

TEST_F (CustomComboBoxTest, LabelLayoutByHeight)
{
    struct Case
    {
        int height;
        juce::BorderSize<int> border;
    };

    // The heights lie on both sides of a switch between 17 and 18. The lower boxes get a border of
    // 4 all round; the higher ones get 8 on the left, 1 on the right and none above or below. The
    // label's width does not depend on this: 128 of 150 pixels, which keeps 22 free at the right.
    const Case cases[] = { { 17, juce::BorderSize<int> (4) }, { 12, juce::BorderSize<int> (4) }, { 18, juce::BorderSize<int> (0, 8, 0, 1) }, { 30, juce::BorderSize<int> (0, 8, 0, 1) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        box.setSize (150, c.height);
        EXPECT_EQ (box.getLabel().getBorderSize(), c.border);
        EXPECT_EQ (box.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 128, c.height));
        EXPECT_EQ (box.getLabel().getFont().getTypefaceName(), "Grotesk Text 75");
        EXPECT_EQ (box.getLabel().getJustificationType(), juce::Justification::centredLeft);
    }
}

TEST_F (CustomComboBoxTest, TheLabelIsRebuiltAndKeepsItsState)
{
    juce::CustomComboBox unsized; // unsized: the look-and-feel does not lay the label out
    unsized.addItem ("One", 1);
    unsized.setSelectedId (1, juce::dontSendNotification);
    unsized.setEditableText (true);
    unsized.getLabel().setJustificationType (juce::Justification::centred);
    unsized.setTooltip ("Pick one");

    juce::Component parent;
    juce::LookAndFeel_V4 other;

    // Each entry makes the box replace its label: a colour change, a new parent, and setting and
    // removing a look-and-feel. The order matters for the last two. other is declared after
    // unsized and destroyed before it, so the final entry has to detach it again.
    const std::function<void()> rebuilds[] = {
        [&] { unsized.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red); },
        [&] { parent.addAndMakeVisible (unsized); },
        [&] { unsized.setLookAndFeel (&other); },
        [&] { unsized.setLookAndFeel (nullptr); },
    };

    for (size_t i = 0; i < std::size (rebuilds); ++i)
    {
        SCOPED_TRACE (i);
        unsized.getLabel().getProperties().set ("old", true); // an address could be reused
        rebuilds[i]();
        // The label has to be fetched anew after each rebuild, since a reference taken earlier
        // would point to the one that was replaced.
        auto& label = unsized.getLabel();
        EXPECT_FALSE (label.getProperties().contains ("old")) << "a new label";
        EXPECT_EQ (label.getText(), "One");
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (label.getTooltip(), "Pick one");
        EXPECT_EQ (unsized.getTooltip(), "Pick one");
        EXPECT_EQ (label.getParentComponent(), &unsized);
    }

    // parent is destroyed before unsized because it was declared later, so the box is taken out
    // while both still exist.
    parent.removeChildComponent (&unsized);
}

TEST_F (CustomComboBoxTest, PaintsInItsHueAndThePlaceholder)
{
    box.setHue (6);
    box.setTextWhenNothingSelected ("Nothing selected");

    const auto recording = ferrin::testing::recordPainting (box);
    // The hue is an index into the look-and-feel's palettes. The bright colour of entry 6 is
    // expected as the box's text colour and in the painted placeholder, which shows that the
    // colour ids were updated and are used.
    const auto bright = juce::Colour (huePaletteFor (lookAndFeel().huePalettes, 6).bright);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), bright);
    const auto placeholder = recording->findTextRun ("Nothing selected");
    ASSERT_TRUE (placeholder.has_value());
    EXPECT_EQ (placeholder->colour, bright);
    // At a height of 24 the label has its wide left border of 8, so the text must start clear of
    // the edge.
    EXPECT_GE (placeholder->bounds.getX(), 9.0f);

    const auto fills = recording->fills();
    ASSERT_FALSE (fills.empty());
    EXPECT_EQ (fills[0].colour, box.findColour (juce::ComboBox::buttonColourId)) << "the outline on a clear background";
    // The arrow is a character of an icon font, which is why it is looked for among the text runs
    // and not among the fills.
    EXPECT_TRUE (recording->findTextRun (juce::String::charToString (0xf107)).has_value()) << "angle down";
}

//==============================================================================
// Real popups in a window under Xvfb.
class CustomComboBoxPopup : public CustomComboBoxTest
{
protected:
    // A popup menu is a modal component while it is open, so counting those counts the menus,
    // provided that a test opens no other modal component.
    static int openMenus() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    static bool waitForMenu()
    {
        // A menu opens through the message queue and not within the call that asks for it, so the
        // messages have to run while the test waits.
        return pumpUntil ([] { return openMenus() > 0; });
    }
    static bool waitForNoMenu()
    {
        return pumpUntil ([] { return openMenus() == 0; });
    }
};

TEST_F (CustomComboBoxPopup, AnEmptyBoxShowsOneDisabledNoChoicesEntry)
{
    const ferrin::testing::DesktopWindow window ({ &box }, 220, 40);
    ASSERT_TRUE (ferrin::testing::giveFocus (box));

    box.showPopupIfNotActive();
    EXPECT_TRUE (box.isPopupActive());
    ASSERT_TRUE (waitForMenu());

    // Index 0 is the frontmost modal component, here the menu's window. It is painted separately
    // because it is not a child of the box.
    auto* menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menuWindow, nullptr);
    const auto recording = ferrin::testing::recordPainting (*menuWindow);
    EXPECT_TRUE (recording->findTextRun ("(no choices)").has_value());

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitForNoMenu());
    // The menu closes first and the box learns of it through a later callback, so its popup flag
    // can stay set for a moment after the last menu has gone.
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isPopupActive(); }));
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (sentAfterDelivery(), 0);
}

TEST_F (CustomComboBoxPopup, OpensByClickReturnAndDrag)
{
    addItems();
    box.setSelectedId (3, juce::dontSendNotification);

    {
        // Each way of opening has its own scope, so that one helper has released the box before
        // the next takes it over.
        ferrin::testing::DesktopMouse mouse (box);
        ASSERT_TRUE (ferrin::testing::giveFocus (box));
        mouse.click ({ 50, 12 });
        ASSERT_TRUE (waitForMenu()) << "a click";
        EXPECT_TRUE (box.isPopupActive());
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitForNoMenu());
        ASSERT_TRUE (pumpUntil ([&] { return ! box.isPopupActive(); }));
    }

    {
        const ferrin::testing::DesktopWindow window ({ &box }, 220, 40);
        ASSERT_TRUE (ferrin::testing::giveFocus (box));
        EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (waitForMenu()) << "Return";
        EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)) && openMenus() > 1)
            << "no second popup";
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitForNoMenu());
        ASSERT_TRUE (pumpUntil ([&] { return ! box.isPopupActive(); }));
    }

    {
        box.setEditableText (true); // a press on the label alone opens nothing
        ferrin::testing::DesktopMouse mouse (box);
        mouse.press ({ 50, 12 });
        ASSERT_TRUE (runPostedMessages());
        EXPECT_FALSE (box.isPopupActive());
        // Moving from x 50 to 60 with the button held turns the press into a drag. The box's flag
        // is checked without waiting, whereas the menu's window needs messages to appear.
        mouse.move ({ 60, 12 });
        EXPECT_TRUE (box.isPopupActive()) << "a drag";
        ASSERT_TRUE (waitForMenu());
        mouse.release ({ 60, 12 });
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitForNoMenu());
    }
}

TEST_F (CustomComboBoxPopup, TheSelectedRowIsMarkedAndChoosingARowSelectsIt)
{
    auto* row = addItems();
    box.addItem ("Four", 4);
    box.setSelectedId (3, juce::dontSendNotification);
    const ferrin::testing::DesktopWindow window ({ &box }, 220, 40);
    ASSERT_TRUE (ferrin::testing::giveFocus (box));

    box.showPopupIfNotActive();
    ASSERT_TRUE (waitForMenu());
    // The ticks and the row's selected flag are brought up to date on every opening. When the menu
    // opens again below with item 1 chosen, the same row must have lost its mark.
    EXPECT_TRUE (box.getItemForId (3)->isTicked);
    EXPECT_FALSE (box.getItemForId (1)->isTicked);
    EXPECT_TRUE (row->selected);
    // Selected means the box's current choice. The highlight is a separate state of menu rows that
    // follows the pointer or the keyboard, and nothing has pointed at this row yet.
    EXPECT_FALSE (row->isItemHighlighted());

    row->triggerMenuItem(); // the user picks the custom row
    ASSERT_TRUE (waitForNoMenu());
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isPopupActive(); }));
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (sentAfterDelivery(), 0) << "the same item again is no change";

    // Item 1 is selected silently, so the total stays 0 and picking the custom row becomes a real
    // change that raises it to 1.
    box.setSelectedId (1, juce::dontSendNotification);
    box.showPopupIfNotActive();
    ASSERT_TRUE (waitForMenu());
    EXPECT_FALSE (row->selected);
    row->triggerMenuItem();
    // The pick reaches the listener in several steps, through the menu's callback and then the
    // box's notification, so the test waits for the last of them.
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (box.getText(), "Device");
    EXPECT_EQ (box.getDetailText(), "connected");
}

TEST_F (CustomComboBoxPopup, DeletingTheBoxDismissesItsMenuAndLeavesTheCompletionIdle)
{
    auto doomed = std::make_unique<juce::CustomComboBox>();
    doomed->setSize (200, 24);
    doomed->addItem ("One", 1);
    Changes seen;
    doomed->addListener (&seen);

    {
        const ferrin::testing::DesktopWindow window ({ doomed.get() }, 220, 40);
        ASSERT_TRUE (ferrin::testing::giveFocus (*doomed));
        doomed->showPopupIfNotActive();
        ASSERT_TRUE (waitForMenu());
        // The box goes while its menu is still open and the menu's callback is outstanding. The
        // destructor has to close the menu, and the callback must find out for itself that the box
        // no longer exists.
        doomed.reset();
        EXPECT_TRUE (waitForNoMenu()) << "destroying the box dismisses its menu";
        EXPECT_TRUE (runPostedMessages()) << "the completion finds no box";
    }

    // A popup requested but not yet opened when the box goes.
    doomed = std::make_unique<juce::CustomComboBox>();
    doomed->showPopupIfNotActive();
    // No messages run between the request and the deletion, so the menu has no window yet.
    // Delivering them afterwards must not open one for a box that is gone.
    doomed.reset();
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (seen.count, 0);
}
} // namespace
