#pragma once

#include "jobs/keyboard_focus_ring_maker.h"
#include "ui/hue_palette.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/custom_combo_box.h"
#include "ui/widgets/keyboard_focus_ring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The application's single look-and-feel: a dark grey colour scheme and its table of colour ids,
// the 18 hue palettes, and the embedded typefaces behind the names of typeface_names.h. The
// application owns one and makes it the default (look_and_feel_installation.h); components never
// own it. Widgets reach it through Component::getLookAndFeel() and, for the program's own drawing
// interfaces, by a dynamic cast of that reference.
//
// Later parts of the user interface add here, each in a file of its own: the drawing interfaces
// of the program's widgets as further bases, and the overrides that draw the framework's
// components. Every operation not overridden keeps LookAndFeel_V4's behaviour.
//
// Message thread only.
class FontButton;

class LookAndFeelNorvane : public juce::LookAndFeel_V4,
                           public ActionButton::LookAndFeelMethods,
                           public juce::CustomComboBox::LookAndFeelMethods,
                           public KeyboardFocusRing::LookAndFeelMethods,
                           public KeyboardFocusRingMaker
{
public:
    // Fills JUCE's colour table from its dark scheme, then sets the program's table on top.
    LookAndFeelNorvane();
    ~LookAndFeelNorvane() override;

    // The nine colours from which the colour table is computed: the greys of hue 9.
    static ColourScheme makeDefaultColourScheme();

    // Gives every colour id of the program's table its colour, computed from colourScheme.
    // Ids the table does not set keep LookAndFeel_V4's dark-scheme colours.
    void applyColourScheme();

    // The (colour id, colour) pairs of the program's colour table for a scheme, one per id.
    static std::vector<std::pair<int, juce::Colour>> makeColourTable (const ColourScheme& scheme);

    // Maps a font to an embedded text face by its typeface name, exactly and case-sensitively:
    // each name of typeface_names.h to its own face; the default sans-serif name to the medium
    // face when bold and the regular face otherwise; every other name to the regular face. The
    // style never changes the face. JUCE asks the default look-and-feel, through its typeface
    // cache, so the mapping holds while this object is the default.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    juce::Font getAlertWindowTitleFont() override;   // bold face at height 18
    juce::Font getAlertWindowMessageFont() override; // regular face at height 16
    juce::Font getAlertWindowFont() override;        // regular face at height 14
    juce::Font getPopupMenuFont() override;          // regular face at point height baseFontHeight
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    //==== The program's own widgets (look_and_feel_norvane_widgets.cpp) ====
    // Outline in the hue (toggled: in its own colour), text never squeezed, grey when disabled.
    void drawActionButton (juce::Graphics&, ActionButton&, bool highlighted, bool down) override;
    // A rounded line in the scheme's text colour around the control's shown area
    // (look_and_feel_norvane_focus.cpp).
    void drawKeyboardFocusRing (juce::Graphics&, juce::Rectangle<int> area, juce::Component& focused) override;
    std::unique_ptr<juce::Component> createKeyboardFocusRing() override; // a KeyboardFocusRing

    // Fills the button with its colour backgroundId and draws its glyph in its colour glyphId,
    // dimmed when disabled, darker when down, lighter under the mouse.
    void drawFontButton (juce::Graphics&, FontButton&, bool highlighted, bool down, int backgroundId, int glyphId);

    // Fills the clip area with the background and, unless the editor shows, draws the label's
    // text in its own font within twice its border (half alpha when disabled); then a one-pixel
    // outline in the label's outline colour (the background colour while a disabled label edits).
    void drawSmallLabelText (juce::Graphics&, juce::Label&, const juce::String& text, juce::Colour background, juce::Colour textColour);

    // The custom combo box (look_and_feel_norvane_custom_combo_box.cpp): the frame, outline and
    // arrow of the framework's combo box; its text in "Grotesk Text 75", a 22-pixel arrow column,
    // a border of (0, 8, 0, 1) from 18 pixels high, else 4.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::CustomComboBox&) override;
    juce::Font getComboBoxFont (juce::CustomComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::CustomComboBox&) override;
    void positionComboBoxText (juce::CustomComboBox&, juce::Label&) override;
    using juce::LookAndFeel_V4::createComboBoxTextBox;
    //==== end of the program's own widgets ====
    //==============================================================================
    // Drawing of the framework's components: buttons, alert windows, menus, scroll bars, editors,
    // the file browser, tooltips and table headers. Flat and square-cornered; each group is
    // defined in a file of its own (look_and_feel_norvane_<group>.cpp). getTickShape,
    // getCrossShape and drawLevelMeter stay LookAndFeel_V4's.

    // look_and_feel_norvane_buttons.cpp
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    // look_and_feel_norvane_alerts.cpp
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;

    // look_and_feel_norvane_menus.cpp
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    int getPopupMenuBorderSize() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // look_and_feel_norvane_scrollbars_editors.cpp
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override; // a FocusedCaret
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    // look_and_feel_norvane_sliders.cpp. Linear sliders are flat: a track, a bar up to the value
    // in the bright colour of the slider's hue (lightened by its highlight level, white while
    // held) and a light thumb; two- and three-value styles add triangular pointers. The hue and
    // highlight come from VerticalSlider::ExtendedSlider; a plain Slider draws in hue 9 without
    // highlight. Rotary sliders keep LookAndFeel_V4's drawing.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override; // a chevron FontButton
    juce::Label* createSliderTextBox (juce::Slider&) override;                   // a SmallLabel edited by double click

    // look_and_feel_norvane_tooltips_tables.cpp
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    // A text face of typeface_names.h, plain, at baseFontHeight.
    juce::Font fontAtBaseHeight (const char* typefaceName) const;
    // The same with baseFontHeight as its point height.
    juce::Font fontAtBasePointHeight (const char* typefaceName) const;
    // End of the framework components' drawing.
    //==============================================================================

    // The base text size of the application: labels, combo boxes, popup menus, tooltips and
    // buttons use it as their height or point height. 10 after construction; the installation
    // sets it to 12 before the first window exists.
    float baseFontHeight = 10.0f;

    // Built at construction, never changed; look a hue up with huePaletteFor.
    const std::vector<HuePalette> huePalettes;

    // The scheme of the colour table, built at construction and never changed. JUCE's own
    // current scheme stays its dark one.
    const ColourScheme colourScheme;

private:
    // The combo boxes' background, outline (brighter while held) and arrow (up while the popup
    // shows), in the box's own colours of juce::ComboBox's ids.
    void drawComboBoxFrame (juce::Graphics&, juce::Component& box, int width, int height, bool isButtonDown,
                            bool popupActive);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelNorvane)
};
