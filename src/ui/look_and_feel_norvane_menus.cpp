/*
 * Draws popup menus, the menu bar, the standard combo box and the window's corner resizer, and
 * builds the fonts that the other drawing code of the class asks for by typeface name. For a popup
 * menu the framework first asks for each item's ideal size and later has the item painted into the
 * area it was given, inside the one-pixel frame that the menu background draws. Both kinds of
 * combo box end in the same frame routine, so a change there shows in both. All the sizes of these
 * fonts come from the shared baseFontHeight.
 */
#include "ui/look_and_feel_norvane.h"

#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/typeface_names.h"

#include <cmath>

// The 12 is only a starting size that withHeight replaces; the height counted here is the full
// line height, ascent plus descent.
juce::Font LookAndFeelNorvane::fontAtBaseHeight (const char* typefaceName) const
{
    return juce::Font (typefaceName, 12.0f, juce::Font::plain).withHeight (baseFontHeight);
}

// Uses the same number as fontAtBaseHeight but as a point size, which the framework converts
// through the typeface's own metrics, so the two helpers can give different text sizes for one
// typeface.
juce::Font LookAndFeelNorvane::fontAtBasePointHeight (const char* typefaceName) const
{
    return juce::Font (typefaceName, 12.0f, juce::Font::plain).withPointHeight (baseFontHeight);
}

void LookAndFeelNorvane::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto width = (float) w, height = (float) h;
    const auto thickness = juce::jmin (width, height) * 0.05f;

    g.setColour (juce::Colour (0xff555555));

    // Four lines: 0, 0.3, 0.6 and 0.9 of the way along each edge.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
        g.drawLine (width * i, height + 1.0f, width + 1.0f, height * i, thickness);
}

void LookAndFeelNorvane::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99));
    g.drawRect (0, 0, width, height, 1);
}

// Equal to the thickness of the frame in drawPopupMenuBackground, so that items do not paint over
// it; change the two together.
int LookAndFeelNorvane::getPopupMenuBorderSize()
{
    return 1;
}

void LookAndFeelNorvane::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves down to the middle row: for a height of 9 this removes 4 px, and the line fills
        // the fifth row with 4 rows on either side.
        r.removeFromTop (juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    // An inactive item under the mouse gets no highlight, which is the one sign here that it
    // cannot be chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (0xff646464));
        g.fillRect (r);
    }

    // Narrow items give up less room: 5 px a side from a width of 100, but 3 px at 60. This comes
    // after the highlight, which therefore keeps nearly the full width.
    const auto indent = juce::jmin (5, area.getWidth() / 20);
    r.reduce (indent, 0);

    // The state shows in the text alone: a ticked item is white and bold, every other one grey;
    // inactive items are not dimmed.
    const auto textColour = juce::Colour (isTicked ? 0xfff0f0f0 : 0xffa0a0a0);
    g.setColour (textColour);

    if (hasSubMenu)
    {
        const auto arrowSize = 0.6f * getPopupMenuFont().getAscent();
        // Cutting the arrow's strip off r before any text is drawn keeps both the item text and
        // the shortcut to the left of the arrow.
        const auto arrowArea = r.removeFromRight ((int) arrowSize);
        const auto x0 = (float) arrowArea.getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath (x0, centreY - arrowSize * 0.5f);
        arrow.lineTo (x0 + 0.6f * arrowSize, centreY);
        arrow.lineTo (x0, centreY + arrowSize * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    g.setFont (fontAtBaseHeight (isTicked ? TypefaceNames::text75 : TypefaceNames::text55));

    r.removeFromRight (3);
    r.removeFromLeft (3);

    g.drawText (text, r.toFloat(), juce::Justification::centredLeft, true);

    if (shortcutKeyText.isNotEmpty())
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
}

void LookAndFeelNorvane::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator takes a tenth of the standard height, so 25 gives 2 px; with no standard
        // height set it takes 10 px.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0)
    {
        // Caps the font so that a line with its 1.3 spacing still fits the fixed item height: at
        // 26 px the font may be at most 20 px high.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);

        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // Without a standard height the font decides: a 20 px font gives a 26 px item.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // Rounding the text width up keeps a fraction of a pixel from being lost, and one item height
    // is added for each side: 80.2 px of text in a 26 px item asks for 81 + 52 = 133 px.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

void LookAndFeelNorvane::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent& menuBar)
{
    const auto colour = menuBar.findColour (juce::TextButton::buttonColourId).withAlpha (0.4f);
    // The clamps keep the three bands from overlapping or going negative: a bar 1 px high gets a
    // top line only, and one of height 0 gets nothing.
    const auto top = juce::jmin (1, height);
    const auto bottom = juce::jmin (1, height - top);

    g.setColour (colour.contrasting (0.15f));
    g.fillRect (0, 0, width, top);
    g.fillRect (0, height - bottom, width, bottom);

    // The colour is translucent, so the middle is filled between the two lines rather than under
    // them; an overlap would blend and change the lines' shade.
    g.setColour (colour);
    g.fillRect (0, top, width, height - top - bottom);
}

void LookAndFeelNorvane::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                          bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Tested first, so that a disabled bar shows no highlight even with the mouse over it or a
    // menu open.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::TextButton::buttonOnColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centredLeft, 1);
}

void LookAndFeelNorvane::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                       juce::ComboBox& box)
{
    drawComboBoxFrame (g, box, width, height, isButtonDown, box.isPopupActive());
}

// Takes a plain component so that both combo box classes can use it; the popup state comes as an
// argument because juce::Component has no such query. The colours are looked up under
// juce::ComboBox's ids for either class.
void LookAndFeelNorvane::drawComboBoxFrame (juce::Graphics& g, juce::Component& box, int width, int height,
                                            bool isButtonDown, bool popupActive)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    g.setColour (box.findColour (juce::ComboBox::buttonColourId).withMultipliedBrightness (isButtonDown ? 1.1f : 1.0f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.setFont (getIconFontAwesome (12.0f));

    // The arrow is centred in a strip of 26 px at the right, or in the whole box if that is
    // narrower, so the strip never starts left of the box.
    const auto arrowWidth = juce::jmin (width, 26);
    const auto glyph = popupActive ? IconGlyphs::angleUp : IconGlyphs::angleDown;
    g.drawText (juce::String::charToString (glyph), juce::Rectangle<int> (width - arrowWidth, 0, arrowWidth, height),
                juce::Justification::centred, true);
}

juce::Font LookAndFeelNorvane::getComboBoxFont (juce::ComboBox&)
{
    return fontAtBaseHeight (TypefaceNames::text75);
}

void LookAndFeelNorvane::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a box 100 px wide and at least 18 px high the label ends at 88 and its 7 px border ends
    // the text at 81, while the arrow is centred on 87.
    label.setBounds (0, 0, box.getWidth() - 12, box.getHeight());

    const juce::BorderSize<int> border (box.getHeight() >= 18 ? 7 : 4);

    // Comparing first means that a repeated layout pass with an unchanged border asks for no
    // repaint here.
    if (label.getBorderSize() != border)
    {
        label.setBorderSize (border);
        label.repaint();
    }

    label.setFont (fontAtBaseHeight (TypefaceNames::text75));

    if (label.getJustificationType() != juce::Justification::centredLeft)
    {
        label.setJustificationType (juce::Justification::centredLeft);
        label.repaint();
    }
}
