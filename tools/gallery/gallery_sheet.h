#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A gallery page laid out top to bottom: a title, headings, and rows that have a caption column
// on the left and a drawing area on the right. Captions use the program's own faces and colours,
// so the page itself shows the look-and-feel.
class GallerySheet
{
public:
    using Draw = std::function<void (juce::Graphics&, juce::Rectangle<int> area)>;

    explicit GallerySheet (juce::String title, int width = 900, int captionWidth = 220);

    void heading (const juce::String& text);
    void row (const juce::String& caption, int height, Draw draw);

    // Draws the page onto an opaque image in the window background colour.
    juce::Image render() const;

private:
    struct Item
    {
        int height;
        Draw draw; // gets the whole width of the page
    };

    int width, captionWidth;
    std::vector<Item> items;
};

// A colour over a checkerboard, so that transparency shows, outlined in mid grey.
class LookAndFeelNorvane;

// The program's look-and-feel, which the gallery installs as the default before painting.
LookAndFeelNorvane& installedLookAndFeel();

void drawSwatch (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour);

// "0xAARRGGBB"
juce::String argbText (juce::Colour colour);

// Paints a widget, children included, at the size of the area.
void paintWidget (juce::Graphics& g, juce::Component& widget, juce::Rectangle<int> area);

// A caption under or beside a widget, in small grey text.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);
