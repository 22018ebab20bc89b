#include "ui/widgets/progress_bar.h"

#include <cmath>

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
    progress = juce::jlimit (0.0, 1.0, value);
    // nearbyint rounds halves to even in the default rounding mode.
    text = juce::String ((int) std::nearbyint (progress * 100.0)) + " %";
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

    // From 0.995 the text already reads "100 %": it shows on the finished green bar, never on
    // a grey fill.
    if (progress >= 0.999 || text == "100 %")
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
