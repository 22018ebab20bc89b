#include "ui/widgets/table_small_label.h"

#include "base/visible_name.h"
#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"

TableSmallLabel::TableSmallLabel()
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<int> TableSmallLabel::folderIconArea (int width, int height)
{
    return { 5, 0, juce::jmax (0, juce::jmin (width, 20) - 5), height };
}

void TableSmallLabel::showEntry (int rowNumber, const juce::String& text, bool isFolder)
{
    row = rowNumber;
    setText (text, juce::dontSendNotification);
    showFolderIcon = isFolder;
    const auto newBorder = isFolder ? juce::BorderSize<int> (4, 18, 4, 4) : juce::BorderSize<int> (4, 1, 4, 4);
    if (getBorderSize() != newBorder)
    {
        setBorderSize (newBorder);
        repaint();
    }
}

void TableSmallLabel::paint (juce::Graphics& g)
{
    SmallLabel::paint (g);

    if (! showFolderIcon)
        return;

    g.setColour (juce::Colour (huePaletteFor (*this, hue).bright));
    g.setFont (getIconFontAwesome (13.0f));
    g.drawText (juce::String::charToString (IconGlyphs::folder), folderIconArea (getWidth(), getHeight()),
                juce::Justification::centredLeft, true);
}

juce::String TableSmallLabel::textToDraw() const
{
    return visibleName (getText());
}

void TableSmallLabel::editorShown (juce::TextEditor* textEditor)
{
    textEditor->setIndents (4, 3);
    // The table hears it and lets the label take clicks while its editor is open.
    SmallLabel::editorShown (textEditor);
}

void TableSmallLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    // Told as well, or the label would keep the clicks meant for the row beneath it.
    SmallLabel::editorAboutToBeHidden (textEditor);
}
