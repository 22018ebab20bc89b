#pragma once

#include "ui/hue_palette.h"
#include "ui/widgets/action_button.h"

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
                           public ActionButton::LookAndFeelMethods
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

    juce::Font getAlertWindowTitleFont() override;    // bold face at height 18
    juce::Font getAlertWindowMessageFont() override;  // regular face at height 16
    juce::Font getAlertWindowFont() override;         // regular face at height 14
    juce::Font getPopupMenuFont() override;           // regular face at point height baseFontHeight
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    //==== The program's own widgets (look_and_feel_norvane_widgets.cpp) ====
    // Outline in the hue (toggled: in its own colour), text never squeezed, grey when disabled.
    void drawActionButton (juce::Graphics&, ActionButton&, bool highlighted, bool down) override;

    // Fills the button with its colour backgroundId and draws its glyph in its colour glyphId,
    // dimmed when disabled, darker when down, lighter under the mouse.
    void drawFontButton (juce::Graphics&, FontButton&, bool highlighted, bool down, int backgroundId, int glyphId);

    // Fills the clip area with the background and, unless the editor shows, draws the label's
    // text in its own font within twice its border (half alpha when disabled); then a one-pixel
    // outline in the label's outline colour (the background colour while a disabled label edits).
    void drawSmallLabelText (juce::Graphics&, juce::Label&, juce::Colour background, juce::Colour textColour);
    //==== end of the program's own widgets ====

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
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelNorvane)
};
