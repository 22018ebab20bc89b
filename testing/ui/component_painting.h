#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Paints a component with its children into an ARGB image of its size times scale, as it would
// appear on screen; needs no window. Areas the component leaves unpainted stay transparent.
juce::Image paintComponent (juce::Component& component, float scale = 1.0f);

// Pixel probes. A tolerance is the largest difference allowed in each of the four channels;
// antialiased edges need a few units, flat fills none.
bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 0);
juce::Colour pixelAt (const juce::Image& image, int x, int y);

// True when every pixel of the area (clipped to the image) matches the colour.
bool isUniform (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0);

// The number of pixels of the area that match the colour.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0);

// The smallest rectangle holding every pixel that matches the colour; empty when none does.
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance = 0);

// The smallest rectangle holding every pixel that does not match the background; where something was drawn.
juce::Rectangle<int> boundsOfNonBackground (const juce::Image& image, juce::Colour background, int tolerance = 0);

// Writes the image as a PNG file, to look at what a failing test saw.
bool saveImage (const juce::Image& image, const juce::File& file);
} // namespace ferrin::testing
