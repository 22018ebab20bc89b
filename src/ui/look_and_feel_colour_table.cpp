/*
 * Turns a colour scheme into one flat list of colour ids and colours, and writes that list into
 * the look-and-feel. makeColourTable works only from the scheme it is given: some rows take a role
 * as it is, some derive a shade from one, and others are fixed ARGB values that stay the same
 * under any scheme. applyColourScheme passes in the member colourScheme and stores each row with
 * setColour, where findColour then looks it up. A change of scheme therefore has no effect on
 * these ids until applyColourScheme runs again.
 */
#include "ui/look_and_feel_norvane.h"

#include "base/thread_checks.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <utility>

// Framework ids by their JUCE names, the program's own ids as numbers (the widgets that read them
// name them where they do). Each id appears once, with its final colour.
std::vector<std::pair<int, juce::Colour>> LookAndFeelNorvane::makeColourTable (const ColourScheme& scheme)
{
    using Role = ColourScheme::UIColour;
    // Has a single row, the background of juce::ResizableWindow. Plain panels, lists and alert
    // windows take widgetBackground instead, so changing windowBackground alone leaves them as
    // they were.
    const auto window = scheme.getUIColour (Role::windowBackground);
    // Shared by buttons, lists, property rows, alert windows and plain panels, so a change here
    // reaches them together. The toolbar's mouse-over and mouse-down rows use contrasting on it,
    // which mixes white into a dark colour and black into a light one: 0xff303030 at 0.2 would
    // give about 0xff595959.
    const auto widget = scheme.getUIColour (Role::widgetBackground);
    // Used only for the background of the file search path list. Popup menus have fixed greys in
    // the table, so a new menuBackground leaves juce::PopupMenu unchanged.
    const auto menu = scheme.getUIColour (Role::menuBackground);
    // More than a border: the text of tabs that are not in front uses it too, so it has to be
    // readable against the tab bar.
    const auto outline = scheme.getUIColour (Role::outline);
    // Also a background: ActionButton is filled with it when down or toggled and then draws its
    // text in the fixed 0xff1e1e1e, so defaultText has to be light or that text would vanish into
    // the button. Hyperlinks take it moved 40 percent of the way to blue; white would give about
    // 0xff9999ff.
    const auto text = scheme.getUIColour (Role::defaultText);
    // Goes to the caret, the lasso's fill and the code editor's line numbers. The lasso row keeps
    // whatever alpha the scheme gives it, so an opaque defaultFill means an opaque lasso colour.
    const auto fill = scheme.getUIColour (Role::defaultFill);
    // Paired with highlightedFill for buttons that are on and for selected text in editors, so the
    // two need contrast and should be changed together.
    const auto highlightedText = scheme.getUIColour (Role::highlightedText);
    // Tooltips use this as their background under a fixed dark text, 0xff1e1e1e, so a dark
    // highlightedFill would make them unreadable even where highlightedText still suits it.
    const auto highlightedFill = scheme.getUIColour (Role::highlightedFill);
    // Has one row, the text of file listings; popup menu text is a fixed grey and does not follow
    // this role.
    const auto menuText = scheme.getUIColour (Role::menuText);

    // Colour::withAlpha has one overload for a byte from 0 to 255 and one for a float from 0 to 1.
    // A plain 0x57 is an int and converts to both equally well, so a direct call would be
    // ambiguous; the uint8 parameter settles it. The alpha is replaced and red, green and blue are
    // kept: 0x57 is 87 of 255, about 34 percent, so an outline of 0xff646464 would become
    // 0x57646464.
    const auto withAlphaByte = [] (juce::Colour colour, juce::uint8 alpha) { return colour.withAlpha (alpha); };
    // Black at alpha 0, which draws nothing. The slider's text box background is widget at alpha 0
    // instead: just as invisible, but it keeps the widget's red, green and blue, which show if the
    // alpha is raised later, where this constant would turn black.
    const juce::Colour transparent (0x00000000);

    using Lasso = juce::LassoComponent<int>;

    // Rows can stand in any order while their ids are unique; if an id came twice, the later row
    // would win in setColour. Fixed values carry their alpha in the top byte: 0x66000000 is black
    // at 102 of 255, or 40 percent, and a value written with only six digits would be invisible.
    // Several greys equal shades of hue 9 in hue_palette.cpp (0xfff0f0f0, 0xff646464, 0xff2b2b2b,
    // 0xff1e1e1e) but are separate copies that do not follow a change there. Ids are int, so a new
    // one must stay below 0x80000000.
    return {
        { juce::TextButton::buttonColourId, widget },
        { juce::TextButton::buttonOnColourId, highlightedFill },
        { juce::TextButton::textColourOnId, highlightedText },
        { juce::TextButton::textColourOffId, text },
        { juce::ToggleButton::textColourId, text },
        { juce::ToggleButton::tickColourId, text },
        { juce::ToggleButton::tickDisabledColourId, text.withAlpha (0.5f) },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xff1e1e1e) },
        { juce::TextEditor::textColourId, text },
        { juce::TextEditor::highlightColourId, highlightedFill },
        { juce::TextEditor::highlightedTextColourId, highlightedText },
        { juce::TextEditor::outlineColourId, outline },
        { juce::TextEditor::focusedOutlineColourId, outline },
        { juce::TextEditor::shadowColourId, transparent },
        { juce::CaretComponent::caretColourId, fill },
        { juce::Label::backgroundColourId, transparent },
        { juce::Label::textColourId, text },
        { juce::Label::outlineColourId, transparent },
        { juce::Label::textWhenEditingColourId, text },
        { juce::ScrollBar::backgroundColourId, juce::Colour (0xff646464) },
        { juce::ScrollBar::thumbColourId, juce::Colour (0xfff0f0f0) },
        { juce::ScrollBar::trackColourId, juce::Colour (0xff646464) },
        { juce::TreeView::linesColourId, transparent },
        { juce::TreeView::backgroundColourId, transparent },
        { juce::TreeView::dragAndDropIndicatorColourId, outline },
        { juce::TreeView::selectedItemBackgroundColourId, transparent },
        { juce::TreeView::oddItemsColourId, transparent },
        { juce::TreeView::evenItemsColourId, transparent },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xff303030) },
        { juce::PopupMenu::textColourId, juce::Colour (0xffa0a0a0) },
        { juce::PopupMenu::headerTextColourId, juce::Colour (0xffa0a0a0) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colour (0xfff0f0f0) },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff646464) },
        { juce::ComboBox::buttonColourId, outline },
        { juce::ComboBox::outlineColourId, outline },
        { juce::ComboBox::textColourId, text },
        { juce::ComboBox::backgroundColourId, transparent },
        { juce::ComboBox::arrowColourId, text },
        { juce::PropertyComponent::backgroundColourId, widget },
        { juce::PropertyComponent::labelTextColourId, text },
        { juce::TextPropertyComponent::backgroundColourId, widget },
        { juce::TextPropertyComponent::textColourId, text },
        { juce::TextPropertyComponent::outlineColourId, outline },
        { juce::BooleanPropertyComponent::backgroundColourId, widget },
        { juce::BooleanPropertyComponent::outlineColourId, outline },
        { juce::ListBox::backgroundColourId, widget },
        { juce::ListBox::outlineColourId, transparent },
        { juce::ListBox::textColourId, text },
        { juce::Slider::backgroundColourId, transparent },
        { juce::Slider::thumbColourId, text },
        { juce::Slider::trackColourId, juce::Colour (0xffffffff) },
        { juce::Slider::rotarySliderFillColourId, juce::Colour (0xff2b2b2b) },
        { juce::Slider::rotarySliderOutlineColourId, widget },
        { juce::Slider::textBoxTextColourId, text },
        { juce::Slider::textBoxBackgroundColourId, withAlphaByte (widget, 0x00) },
        { juce::Slider::textBoxHighlightColourId, highlightedFill },
        { juce::Slider::textBoxOutlineColourId, outline },
        { juce::ResizableWindow::backgroundColourId, window },
        { juce::DocumentWindow::textColourId, text },
        { juce::AlertWindow::backgroundColourId, widget },
        { juce::AlertWindow::textColourId, text },
        { juce::AlertWindow::outlineColourId, outline },
        { juce::ProgressBar::backgroundColourId, widget },
        { juce::ProgressBar::foregroundColourId, highlightedFill },
        { juce::TooltipWindow::backgroundColourId, highlightedFill },
        { juce::TooltipWindow::textColourId, juce::Colour (0xff1e1e1e) },
        { juce::TooltipWindow::outlineColourId, transparent },
        { juce::TabbedComponent::backgroundColourId, juce::Colour (0xff1e1e1e) },
        { juce::TabbedComponent::outlineColourId, juce::Colour (0xff000000) },
        { juce::TabbedButtonBar::tabOutlineColourId, withAlphaByte (outline, 0x57) },
        { juce::TabbedButtonBar::tabTextColourId, outline },
        { juce::TabbedButtonBar::frontOutlineColourId, outline },
        { juce::TabbedButtonBar::frontTextColourId, text },
        { juce::Toolbar::backgroundColourId, widget.withAlpha (0.4f) },
        { juce::Toolbar::separatorColourId, outline },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, widget.contrasting (0.2f) },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, widget.contrasting (0.5f) },
        { juce::Toolbar::labelTextColourId, text },
        { juce::Toolbar::editingModeOutlineColourId, outline },
        { juce::DrawableButton::textColourId, text },
        { juce::DrawableButton::textColourOnId, highlightedText },
        { juce::DrawableButton::backgroundColourId, transparent },
        { juce::DrawableButton::backgroundOnColourId, highlightedFill },
        { juce::HyperlinkButton::textColourId, text.interpolatedWith (juce::Colour (0xff0000ff), 0.4f) },
        { juce::GroupComponent::outlineColourId, outline },
        { juce::GroupComponent::textColourId, text },
        { juce::BubbleComponent::backgroundColourId, widget },
        { juce::BubbleComponent::outlineColourId, outline },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (0x57646464) },
        { juce::DirectoryContentsDisplayComponent::textColourId, menuText },
        { Lasso::lassoFillColourId, fill },
        { Lasso::lassoOutlineColourId, outline },
        { juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffffffff) },
        { juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff000000) },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0x66000000) },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x80ffff00) },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xffb6b600) },
        { juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xff000000) },
        { juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0xffd3d3d3) },
        { 0x1005007, juce::Colour (0xff000000) }, // two keyboard ids that JUCE does not use
        { 0x1005008, transparent },
        { juce::CodeEditorComponent::backgroundColourId, widget },
        { juce::CodeEditorComponent::highlightColourId, highlightedFill },
        { juce::CodeEditorComponent::defaultTextColourId, text },
        { juce::CodeEditorComponent::lineNumberBackgroundId, highlightedFill.withAlpha (0.5f) },
        { juce::CodeEditorComponent::lineNumberTextId, fill },
        { juce::ColourSelector::backgroundColourId, widget },
        { juce::ColourSelector::labelTextColourId, text },
        { juce::KeyMappingEditorComponent::backgroundColourId, widget },
        { juce::KeyMappingEditorComponent::textColourId, text },
        { juce::FileSearchPathListComponent::backgroundColourId, menu },
        { juce::FileChooserDialogBox::titleTextColourId, text },
        { juce::TableHeaderComponent::outlineColourId, juce::Colour (0x3cc8c8c8) },

        // Read by the program's widgets and panels.
        { 0x2000100, widget },                    // plain panel background
        { 0x2002030, widget },                    // ActionButton: background when up
        { 0x2002031, text },                      // ActionButton: background when down or toggled
        { 0x2002040, outline },                   // the backup panel
        { 0x2002041, outline },                   // ActionButton: outline when toggled
        { 0x2002050, text },                      // ActionButton: text when up
        { 0x200205b, juce::Colour (0xff1e1e1e) }, // ActionButton: text when down or toggled
        { 0x20206200, text },                     // FontButton: glyph when up
        { 0x20206201, text },                     // FontButton: glyph when down or toggled
        { 0x20206202, widget },                   // FontButton: background when up
        { 0x20206203, widget },                   // FontButton: background when down or toggled
        { 0x200110d, text },                      // SneakyLabel text
        { 0x200110e, text },                      // SmallLabel text
        { 0x200111f, transparent },               // SmallLabel background
        { 0x2306501, juce::Colour (0xfff0f0f0) }, // LabeledOnOffButton
        { 0x2306502, juce::Colour (0xfff0f0f0) },
        { 0x2306503, juce::Colour (0xff434343) },

        // Set for completeness; nothing reads them.
        { 0x2000101, juce::Colour (0xff2b2b2b) },
        { 0x2000103, outline },
        { 0x2002330, juce::Colour (0xff2b2b2b) },
        { 0x2002331, widget },
        { 0x2002350, juce::Colour (0xff646464) },
        { 0x2002351, text },
        { 0x2000005, widget },
        { 0x23388877, outline },
        { 0x299300, widget },
        { 0x299301, outline },
        { 0x299302, outline },
        { 0x2002032, widget },
        { 0x2002332, widget },
        { 0x2002340, juce::Colour (0xff000000) },
        { 0x2002341, juce::Colour (0xff000000) },
        { 0x2000102, juce::Colour (0xff646464) },
        { 0x20b1011, outline },
        { 0x20b1012, text },
        { 0x20b1013, widget },
        { 0x20b1014, widget },
        { 0x2002230, juce::Colour (0xff2b2b2b) },
        { 0x2002231, outline },
        { 0x2002232, widget },
        { 0x2002240, outline },
        { 0x2002241, outline },
        { 0x2002250, text },
        { 0x2002251, text },
        { 0x2001109, juce::Colour (0xff646464) },
        { 0x200110a, transparent },
        { 0x200110b, text },
        { 0x200110f, text },
        { 0x2000001, widget },
        { 0x2000002, text },
        { 0x2000003, text },
        { 0x2000004, text },
        { 0x2000006, text },
        { 0x200b1001, juce::Colour (0xff1e1e1e) },
        { 0x200b1002, juce::Colour (0xff2b2b2b) },
        { 0x200b1003, juce::Colour (0xfff0f0f0) },
        { 0x200b1004, juce::Colour (0xffdf585e) },
        { 0x200b1005, juce::Colour (0xffd7d7d7) },
        { 0x200b1006, juce::Colour (0xff787878) },
        { 0x20028101, widget },
        { 0x20028102, outline },
        { 0x2301293, text },
        { 0x20202020, widget },
        { 0x20202021, outline },
        { 0x20202022, text },
        { 0x20202023, text },
        { 0x20202024, text },
        { 0x2020300, widget },
        { 0x2020301, outline },
        { 0x2020302, text },
        { 0x820c3, text }, // as the table has always had it, beside 0x2020302 and 0x2020304
        { 0x2020304, text },
        { 0x2020400, widget },
        { 0x2020401, widget },
        { 0x2020402, text },
        { 0x2020403, highlightedText },
        { 0x202503a, text },
        { 0x202503b, text },
        { 0x20b0001, text },
        { 0x20b0002, text },
        { 0x20b0003, text },
        { 0x2008001, text },
        { 0x2008002, text },
        { 0x2091239, juce::Colour (0xff808080) },
        { 0x209123a, juce::Colour (0xff2dbc95) },
        { 0x209123b, juce::Colour (0xffffff00) },
        { 0x209123c, juce::Colour (0xffffa500) },
        { 0x209123d, juce::Colour (0xffdf585e) },
        { 0x209123e, juce::Colour (0xff808080) },
        { 0x20933a0, widget },
        { 0x20933a1, text },
        { 0x20933a2, text },
        { 0x2200100, widget },
        { 0x2200101, widget },
        { 0x2200102, text },
        { 0x2200103, text },
        { 0x2200104, text },
        { 0x23a9338, widget },
        { 0x23a9339, juce::Colour (0xff2dbce6) },
        { 0x23a933a, text },
        { 0x23a933b, text },
        { 0x23a933c, outline },
        { 0x20206204, text },
        { 0x20206205, text },
        { 0x20206206, widget },
        { 0x20206207, widget },
        { 0x2001030, widget },
        { 0x2001031, widget },
        { 0x2001032, widget },
        { 0x2001033, highlightedFill },
        { 0x2001034, text },
        { 0x2001035, highlightedText },
        { 0x2008201, widget },
        { 0x2008202, widget },
        { 0x2008203, text },
        { 0x299eff0, text },
        { 0x2306504, juce::Colour (0xff646464) },
        { 0x2306505, juce::Colour (0xffbdbdbd) },
        { 0x2401000, juce::Colour (0xff2b2b2b) },
        { 0x2401001, juce::Colour (0xff2b2b2b) },
        { 0x2401002, juce::Colour (0xff2b2b2b) },
    };
}

// Expects colourScheme to be set already, and can be called again after it changes: each id in the
// table is overwritten, so none keeps a colour of the previous scheme. Ids outside the table stay
// as they were. setColour only stores the value and repaints nothing, so components on screen show
// the new colours when they are next painted, and one that copied a colour earlier has to fetch it
// again. A colour set on a component itself still wins over the one stored here.
void LookAndFeelNorvane::applyColourScheme()
{
    // Painting reads these colours on the message thread, and setColour takes no lock.
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (const auto& [id, colour] : makeColourTable (colourScheme))
        setColour (id, colour);
}
