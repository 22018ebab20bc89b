/*
 * Decides, on becoming visible, whether to wait for the user or to leave at once. The keys and the
 * automatic exit both go through the OK button's click handler, which hides the overlay; that
 * calls visibilityChanged() again, which then returns early.
 */
#include "pages/connect/os_upgrade_end_overlay.h"

#include "ui/typeface_names.h"

OsUpgradeEndOverlay::OsUpgradeEndOverlay (bool confirmationNeeded) : needsConfirmation (confirmationNeeded)
{
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { setVisible (false); };
    setWantsKeyboardFocus (true);
}

void OsUpgradeEndOverlay::visibilityChanged()
{
    if (! isVisible())
        return;

    if (needsConfirmation)
        startTimer (focusDelayMs);
    else
        okButton.triggerClick();
}

void OsUpgradeEndOverlay::timerCallback()
{
    if (isVisible())
        grabKeyboardFocus();
    // The timer repeats by nature; one focus grab is enough, so it ends after its first tick, even
    // if the overlay was hidden meanwhile.
    stopTimer();
}

bool OsUpgradeEndOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
    {
        okButton.triggerClick();
        return true;
    }
    return false;
}

void OsUpgradeEndOverlay::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (juce::Colour (0xe6000000));

    g.setColour (juce::Colour (0xfffafafa));
    g.setFont (juce::Font (TypefaceNames::text75, 24.0f, juce::Font::plain));
    g.drawText (title, juce::Rectangle<int> ((w - 280) / 2, (h - 400) / 2, 280, 130), juce::Justification::centred, true);

    g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
    g.drawMultiLineText (message, (w - 280) / 2, (h - 400) / 2 + 130, 280, juce::Justification::centred, 0.0f);
}

void OsUpgradeEndOverlay::resized()
{
    // Centres the button in the lowest 200 of an area inset by 16. At 800 by 600, inner is 568 and
    // the button lands at x 350, y 16 + 368 + 80 = 464.
    const auto inner = std::max (0, getHeight() - 32);
    const auto band = std::min (inner, 200);
    okButton.setBounds ((std::max (0, getWidth() - 32) - 100) / 2 + 16, 16 + inner - band + (band - 40) / 2, 100, 40);
}
