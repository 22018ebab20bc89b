/*
 * Draws and lays out the red warning bar: a glyph on the left, the message in the middle and the
 * download button on the right. A click on the button goes through openFirmwarePage to
 * openFirmwareLink, together with the product type, the update checker and the replaceable
 * openLink.
 */
#include "pages/warning_strip.h"

#include "base/thread_checks.h"
#include "pages/connect/firmware_link.h"

#include "services/update_checker.h"
#include "services/url_launcher.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"

void DownloadFirmwareButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.setColour (juce::Colour (down ? 0xffa0a0a0 : 0xfffafafa));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    auto font = g.getCurrentFont();
    font.setHeight (12.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xffd20000));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

WarningStrip::WarningStrip (UpdateChecker& checker) : updateChecker (checker)
{
    openLink = [] (const juce::String& link) { return UrlLauncher::open (link); };

    message.setFont (juce::Font (12.5f));
    glyph.setText (juce::String::charToString (IconGlyphs::warning), juce::dontSendNotification);
    glyph.setFont (getIconFontAwesome (15.0f));
    glyph.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (message);
    addAndMakeVisible (download);
    addAndMakeVisible (glyph);
    download.onClick = [this] { openFirmwarePage(); };
}

// The product type is read at click time, so the latest setProductType call decides the link, and
// 0 is passed if there was none.
void WarningStrip::openFirmwarePage()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    (void) openFirmwareLink (productType, updateChecker, openLink); // the launcher logs a link it cannot open
}

void WarningStrip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd20000));
}

void WarningStrip::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The glyph takes its width first, then the button's slice, and the message gets what is left.
    // At 600 by 40 the glyph has 32, the button spans 492 to 592 with a height of 28, and the
    // message is 456 wide. At a width of 100 the slice takes all 68 remaining pixels and the
    // message shrinks to nothing; the jmax calls keep the button's size from going negative.
    const auto glyphWidth = juce::jmin (w, 32);
    glyph.setBounds (0, 0, glyphWidth, h);
    const auto rest = w - glyphWidth;
    const auto slice = juce::jmin (rest, 112);
    download.setBounds (glyphWidth + rest - slice + 4, 6, juce::jmax (0, slice - 12), juce::jmax (0, h - 12));
    message.setBounds (glyphWidth, 0, rest - slice, h);
}
