/*
 * Derives one of three states from the watched tree and redraws when needed. Changes in the tree
 * arrive through follow(), ticks through timerCallback(); both compare the new state with the
 * stored one and stop the timer once the ring is gone. paint() asks the tree again and does not
 * use the stored state.
 */
#include "ui/panels/loading.h"

#include "state/identifiers.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"

Loading::Loading (juce::ValueTree devicesToWatch)
    : devices (std::move (devicesToWatch))
{
    devices.addListener (this);
    shown = whatIsShown();
    if (shown == Shown::ring)
        startTimer (tickMs);
}

Loading::~Loading()
{
    devices.removeListener (this);
    stopTimer();
}

bool Loading::isConnecting() const
{
    return devices.getNumChildren() > 0 && ! devices.getChildWithProperty (IDs::connected, true).isValid();
}

bool Loading::hasError() const
{
    if (devices.getNumChildren() == 0)
        return false;

    // With no such node the reads below see no properties.
    const auto device = devices.getChildWithProperty (IDs::connected, false);

    // The default of true means that a missing node, or one without this property, counts as still
    // trying and so shows no error.
    if (static_cast<bool> (device.getProperty (IDs::tryConnect, true)))
        return false;

    return device.getProperty (IDs::errorMessage, juce::String()).toString().isNotEmpty();
}

void Loading::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (getIconFontNorvane (18.0f));

    if (hasError())
    {
        g.drawText (juce::String::charToString (IconGlyphs::failed), getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    if (isConnecting())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, (float) getWidth() / 2.0f, (float) getHeight() / 2.0f));
        g.drawText (juce::String::charToString (IconGlyphs::spinner), getLocalBounds(), juce::Justification::centred, false);
    }
}

Loading::Shown Loading::whatIsShown() const
{
    // The error is tested first because both conditions can hold: a single unconnected device that
    // gave up with a message also counts as connecting, and must show the mark.
    if (hasError())
        return Shown::mark;
    return isConnecting() ? Shown::ring : Shown::nothing;
}

void Loading::timerCallback()
{
    // At 0.1 radians a tick, a full turn takes about 63 ticks, or some two seconds.
    angle = isConnecting() ? angle + 0.1f : 0.0f;
    const auto now = whatIsShown();
    if (now == Shown::ring || now != shown)
        repaint();
    shown = now;
    if (shown != Shown::ring)
        stopTimer();
}

void Loading::follow()
{
    const auto now = whatIsShown();
    if (! isConnecting())
        angle = 0.0f;
    if (now != shown)
        repaint();
    shown = now;
    // Starting a running timer would begin its interval again, so frequent tree changes could hold
    // back the next tick.
    if (shown == Shown::ring && ! isTimerRunning())
        startTimer (tickMs);
    else if (shown != Shown::ring)
        stopTimer();
}
