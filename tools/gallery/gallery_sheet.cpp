/*
 * Builds a gallery page as a stack of fixed-height items and draws it into one image, with helpers
 * for swatches, captions and live widgets. The constructor, heading() and row() only store a
 * height and a drawing function; painting waits until render() has added up the heights, created
 * the image and run the functions from top to bottom. Whatever a row's function refers to must
 * therefore still exist at that time.
 */
#include "gallery_sheet.h"

#include "ui/look_and_feel_norvane.h"
#include "ui/typeface_names.h"

// Needs a LookAndFeelNorvane installed as the default beforehand; the assertion checks this in
// debug builds only.
LookAndFeelNorvane& installedLookAndFeel()
{
    auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    jassert (norvane != nullptr);
    return *norvane;
}

namespace
{
constexpr int margin = 16;
const juce::Colour captionColour (0xffa0a0a0);
} // namespace

GallerySheet::GallerySheet (juce::String title, int pageWidth, int captionColumnWidth)
    : width (pageWidth), captionWidth (captionColumnWidth)
{
    items.push_back ({ 44, [title] (juce::Graphics& g, juce::Rectangle<int> area) {
                          g.setColour (juce::Colour (0xfff0f0f0));
                          g.setFont (juce::Font (TypefaceNames::text75, 22.0f, juce::Font::plain));
                          g.drawText (title, area.reduced (margin, 0), juce::Justification::centredLeft);
                      } });
}

void GallerySheet::heading (const juce::String& text)
{
    items.push_back ({ 34, [text] (juce::Graphics& g, juce::Rectangle<int> area) {
                          g.setColour (juce::Colour (0xff646464));
                          // The line takes the last of the 34 pixels, while the text area ends 4
                          // pixels above the bottom and so stays clear of it.
                          g.fillRect (area.reduced (margin, 0).removeFromBottom (1));
                          g.setColour (juce::Colour (0xfff0f0f0));
                          g.setFont (juce::Font (TypefaceNames::text65, 14.0f, juce::Font::plain));
                          g.drawText (text, area.reduced (margin, 4), juce::Justification::bottomLeft);
                      } });
}

void GallerySheet::row (const juce::String& caption, int height, Draw draw)
{
    // The caption width is copied into the function, so it does not depend on the sheet's address.
    items.push_back ({ height, [caption, draw, captionColumn = captionWidth] (juce::Graphics& g, juce::Rectangle<int> area) {
                          auto inner = area.reduced (margin, 0);
                          g.setColour (captionColour);
                          g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
                          // removeFromLeft also shortens inner, so the caption has to come before
                          // the row's drawing. With a page of 800 and a caption column of 200,
                          // draw gets 800 - 32 - 200 = 568 pixels.
                          g.drawText (caption, inner.removeFromLeft (captionColumn).reduced (0, 2),
                                      juce::Justification::centredLeft, true);
                          // Restores the clip region afterwards; otherwise the following items
                          // would be cut to this row.
                          juce::Graphics::ScopedSaveState state (g);
                          g.reduceClipRegion (inner);
                          draw (g, inner);
                      } });
}

juce::Image GallerySheet::render() const
{
    int height = margin;

    for (const auto& item : items)
        height += item.height;

    // The height is the sum of the items plus two margins. A title of 44 and a row of 50 give 94 +
    // 32 = 126; drawing starts at 8 and ends at 102, which leaves 24 below.
    juce::Image image (juce::Image::RGB, width, height + margin, true);
    juce::Graphics g (image);
    g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    int y = margin / 2;

    for (const auto& item : items)
    {
        item.draw (g, { 0, y, width, item.height });
        y += item.height;
    }

    return image;
}

void drawSwatch (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    // The checker pattern goes under the colour so that a translucent one can be told from an
    // opaque one.
    g.fillCheckerBoard (area.toFloat(), 6.0f, 6.0f, juce::Colour (0xffc0c0c0), juce::Colour (0xff808080));
    g.setColour (colour);
    g.fillRect (area);
    g.setColour (juce::Colour (0xff646464));
    g.drawRect (area);
}

juce::String argbText (juce::Colour colour)
{
    // Hex conversion drops leading zeros, so a colour with zero alpha such as 0x00ff0000 needs the
    // padding to keep its eight digits.
    return "0x" + juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8);
}

void paintWidget (juce::Graphics& g, juce::Component& widget, juce::Rectangle<int> area)
{
    // The widget is really resized and keeps this size after the call.
    widget.setSize (area.getWidth(), area.getHeight());
    juce::Graphics::ScopedSaveState state (g);
    // The clip comes before the origin is moved, because area is given in the old coordinates. The
    // false keeps the widget's own alpha in effect.
    g.reduceClipRegion (area);
    g.setOrigin (area.getTopLeft());
    widget.paintEntireComponent (g, false);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xff909090));
    g.setFont (juce::Font (TypefaceNames::text55, 11.0f, juce::Font::plain));
    // The true shortens text that is too long with an ellipsis.
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
