#include "explorers/refresh_button.h"

#include "state/listing_cache_ifc.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"

RefreshButton::RefreshButton (ListingCacheIfc& cache)
    : juce::Button ("Refresh"),
      listingCache (cache)
{
}

RefreshButton::~RefreshButton()
{
    stopTimer();
}

juce::Colour RefreshButton::lightenedForHover (juce::Colour colour)
{
    const auto lighten = [] (juce::uint8 channel) {
        return (juce::uint8) (int) (255.0f - (float) (255 - channel) * 0.71428573f);
    };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                         colour.getAlpha());
}

void RefreshButton::showingChanged()
{
    // A button that comes into view looks at the cache at once, then on its timer.
    if (isShowing())
        timerCallback();
    else
        stopTimer();
}

void RefreshButton::timerCallback()
{
    const bool wasTurning = numPendingRequests > 0;
    numPendingRequests = (juce::uint64) listingCache.getNumPendingRequests();
    setTooltip ("Number of requests active: " + juce::String (numPendingRequests));

    if (numPendingRequests > 0)
    {
        phase += step;
        if (phase > 1.0f)
            phase -= 1.0f;
    }
    else
    {
        phase = 0.0f;
    }
    // Painted while the arrow turns and once when it snaps back; a still button costs no painting.
    if (numPendingRequests > 0 || wasTurning)
        repaint();
    // A still button looks at the cache less often: six of them ticking 30 times a second kept
    // an idle application busy. A new request starts the turning within the idle interval.
    const auto interval = numPendingRequests > 0 ? turningIntervalMs : stillIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void RefreshButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.fillAll (juce::Colour (0xff1e1e1e));

    if (numPendingRequests > 0)
        g.addTransform (juce::AffineTransform::rotation (phase * 6.2831855f, (float) (getWidth() / 2),
                                                         (float) (getHeight() / 2)));

    auto colour = findColour (shouldDrawButtonAsDown ? glyphDownColourId : glyphColourId);
    if (shouldDrawButtonAsHighlighted)
        colour = lightenedForHover (colour);

    g.setColour (colour);
    g.setFont (getIconFontAwesome (18.0f));
    g.drawText (juce::String::charToString (IconGlyphs::refresh), getLocalBounds(), juce::Justification::centred,
                true);
}
