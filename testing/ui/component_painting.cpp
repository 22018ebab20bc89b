/*
 * Renders a component into an image and answers questions about the pixels. The probes rest on one
 * comparison, coloursMatch, made channel by channel: the two bounds searches hand it as a
 * predicate to a shared scan of the whole image, and the uniformity check is a pixel count set
 * against an area. No state is kept between calls, so one image can be probed in any order.
 */
#include "testing/ui/component_painting.h"

#include <cstdlib>

namespace ferrin::testing
{
namespace
{
template <typename Predicate>
juce::Rectangle<int> boundsWhere (const juce::Image& image, Predicate matches)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The box starts inside out, so the first match sets all four edges; right stays -1 when
    // nothing matches.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (matches (pixels.getPixelColour (x, y)))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        }
    }

    // right and bottom name the last matching pixels, but a rectangle's far edges are exclusive: a
    // lone match at (3, 5) gives edges 3, 5, 4, 6, a box of 1 by 1.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

juce::Image paintComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
        .convertedToFormat (juce::Image::ARGB);
}

bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance
        && std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool isUniform (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // Clipped here too, so that the count and the area cover the same pixels. An area wholly
    // outside the image has 0 of 0 matching and counts as uniform.
    const auto clipped = area.getIntersection (image.getBounds());
    return countPixels (image, clipped, colour, tolerance) == clipped.getWidth() * clipped.getHeight();
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto clipped = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            count += coloursMatch (pixels.getPixelColour (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance)
{
    return boundsWhere (image, [&] (juce::Colour c) { return coloursMatch (c, colour, tolerance); });
}

juce::Rectangle<int> boundsOfNonBackground (const juce::Image& image, juce::Colour background, int tolerance)
{
    return boundsWhere (image, [&] (juce::Colour c) { return ! coloursMatch (c, background, tolerance); });
}

bool saveImage (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream starts at the end of an existing file, so without the delete the new PNG
    // would land behind the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace ferrin::testing
