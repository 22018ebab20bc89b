/*
 * Decodes the picture once at construction and scales it at each paint; null data leaves nothing
 * to draw.
 */
#include "ui/widgets/svg_icon.h"

SvgIcon::SvgIcon (const void* data, size_t numBytes)
    : drawable (data != nullptr ? juce::Drawable::createFromImageData (data, numBytes) : nullptr)
{
}

void SvgIcon::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), placement, 1.0f);
}
