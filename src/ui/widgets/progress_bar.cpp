#include "ui/widgets/progress_bar.h"

#include <cmath>

#include "base/thread_checks.h"

namespace
{
// From here on the bar shows its finished look; below it the text never reads 100, so that the
// last part of a long transfer does not look done.
constexpr double finishedFrom = 0.999;
} // namespace

ProgressBar::ProgressBar()
{
    startTimer (repaintIntervalMs);
}

ProgressBar::~ProgressBar()
{
    stopTimer();
}

void ProgressBar::setProgress (double value)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    progress = juce::jlimit (0.0, 1.0, value);
    // nearbyint rounds halves to even in the default rounding mode.
    const auto percent = (int) std::nearbyint (progress * 100.0);
    text = juce::String (progress < finishedFrom ? juce::jmin (percent, 99) : percent) + " %";
    repaintPending = true;
}

void ProgressBar::timerCallback()
{
    if (repaintPending.exchange (false))
        repaint();
}

void ProgressBar::paint (juce::Graphics& g)
{
    if (progress == 0.0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    if (progress >= finishedFrom)
    {
        g.fillAll (juce::Colour (0xff287828));
        g.setColour (juce::Colour (0xfff0f0f0));
        g.drawText ("100 %", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (juce::Colour (0xff646464));
    g.fillRect (0, 0, juce::jmax (0, w - (int) ((1.0 - progress) * w)), h);
    g.setColour (juce::Colour (0xfff0f0f0));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
