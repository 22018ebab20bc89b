#include "explorers/refresh_button.h"

#include "base/thread_checks.h"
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
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A button that comes into view looks at the cache at once, then on its timer or vertical blanks.
    if (isShowing())
    {
        if (verticalBlank == nullptr)
            verticalBlank = std::make_unique<juce::VBlankAttachment> (this, [this] { lookOnVerticalBlank(); });
        timerCallback();
    }
    else
    {
        stopTimer();
        verticalBlank.reset();
    }
}

void RefreshButton::lookOnVerticalBlank()
{
    // Runs at the display's rate: a still button with nothing queued only reads the count. While
    // the arrow turns, its timer does the looking.
    if (! isTimerRunning() && listingCache.getNumPendingRequests() > 0)
        timerCallback();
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
    if (numPendingRequests == 0)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (turningIntervalMs);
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
