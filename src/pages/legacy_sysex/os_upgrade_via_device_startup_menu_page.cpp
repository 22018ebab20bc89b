/*
 * Fills the question panel and hands each button click straight to the registered listeners
 * through its own callback. No answer is stored here and the panel does not hide itself, so a
 * click with no listener registered has no effect.
 */
#include "pages/legacy_sysex/os_upgrade_via_device_startup_menu_page.h"

#include "ui/typeface_names.h"

OSUpgradeViaDeviceStartupMenuPage::OSUpgradeViaDeviceStartupMenuPage()
{
    title.setFont (juce::Font (TypefaceNames::text75, 22.0f, juce::Font::plain));
    note.setFont (juce::Font (TypefaceNames::text75, 14.0f, juce::Font::plain));
    question.setJustificationType (juce::Justification::centred);

    for (auto* label : { &title, &explanation, &note, &question })
        addAndMakeVisible (label);

    addAndMakeVisible (noButton);
    noButton.onClick = [this] { listeners.call ([] (Listener& l) { l.recoveryModeDeclined(); }); };
    addAndMakeVisible (yesButton);
    yesButton.onClick = [this] { listeners.call ([] (Listener& l) { l.recoveryModeAccepted(); }); };
}

void OSUpgradeViaDeviceStartupMenuPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}

void OSUpgradeViaDeviceStartupMenuPage::resized()
{
    // A 312 pixel column is centred, with 32 pixels at the bottom left out of the vertical
    // centring. At 600 by 600, x is 144 and y0 is (568 - 260) / 2 = 154. Below a height of 292, y0
    // turns negative and the title starts above the top edge.
    const auto x = (getWidth() - 312) / 2;
    const auto y0 = (std::max (0, getHeight() - 32) - 260) / 2;
    title.setBounds (x, y0, 312, 44);
    explanation.setBounds (x, y0 + 44, 312, 64);
    note.setBounds (x, y0 + 120, 312, 32);
    question.setBounds (x, y0 + 176, 312, 32);
    noButton.setBounds (x, y0 + 208, 120, 32);
    yesButton.setBounds (x + 192, y0 + 208, 120, 32);
}
