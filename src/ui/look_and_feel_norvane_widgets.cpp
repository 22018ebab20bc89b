// LookAndFeelNorvane's drawing of the program's own widgets.
#include "ui/look_and_feel_norvane.h"

#include "ui/embedded_typefaces.h"
#include "ui/widgets/font_button.h"

void LookAndFeelNorvane::drawActionButton (juce::Graphics& g, ActionButton& b, bool highlighted, bool down)
{
    const auto width = b.getWidth();
    const auto height = b.getHeight();
    // The fill stays 1 px inside the edge, so that the translucent outline of an untoggled button
    // blends with what lies behind the button and not with its own fill.
    const juce::Rectangle<int> inner (1, 1, juce::jmax (0, width - 2), juce::jmax (0, height - 2));
    const auto toggled = b.getToggleState();

    juce::Colour outline;

    // A toggled button looks the same whether or not it is pressed; only an untoggled one reacts
    // to the press, and it darkens a little more while the mouse is over it.
    if (toggled)
    {
        g.setColour (b.findColour (ActionButton::backgroundOnColourId));
        g.fillRect (inner);
        outline = b.findColour (ActionButton::outlineOnColourId);
    }
    else
    {
        auto background = b.findColour (down ? ActionButton::backgroundOnColourId : ActionButton::backgroundColourId);

        if (down && highlighted)
            background = background.withMultipliedBrightness (0.9f);

        g.setColour (background);
        g.fillRect (inner);
        // The outline carries the button's hue at about a third of full opacity (0x57 is 87 of
        // 255).
        outline = juce::Colour (huePaletteFor (huePalettes, b.hue).bright).withAlpha ((juce::uint8) 0x57);
    }

    g.setColour (outline);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

    // Keeps the typeface chosen by getTextButtonFont but replaces its height, so the text does not
    // grow with the button.
    const auto font = getTextButtonFont (b, height).withHeight (baseFontHeight);
    auto textColour = b.findColour (toggled || down ? ActionButton::textOnColourId : ActionButton::textColourId);

    // Comes last so that the grey wins over the toggled and pressed colours.
    if (! b.isEnabled())
        textColour = juce::Colour (0xff808080);

    // The margins shrink with small buttons: a height of 20 gives 4 px above and below, a height
    // of 10 gives 3.
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    const auto xIndent = juce::jmin (juce::roundToInt (0.6f * font.getHeight()), 2);

    g.setFont (font);
    g.setColour (textColour);
    // A minimum scale of 1 cuts text that does not fit rather than squeezing it.
    g.drawFittedText (b.getButtonText(), xIndent, yIndent, width - 2 * xIndent, height - 2 * yIndent,
                      b.textJustification, 1, 1.0f);
}

// The caller names the two colour ids, so one routine can serve buttons that keep their colours
// under different ids. The glyph is the button's text, drawn in an icon font.
void LookAndFeelNorvane::drawFontButton (juce::Graphics& g, FontButton& b, bool highlighted, bool down,
                                         int backgroundId, int glyphId)
{
    const auto width = b.getWidth();
    const auto height = b.getHeight();

    g.setColour (b.findColour (backgroundId));
    g.fillRect (0, 0, width, height);

    auto glyphColour = b.findColour (glyphId);

    // The states are ranked: disabled hides pressed, and pressed hides hovered, so only one change
    // of shade is applied.
    if (! b.isEnabled())
        glyphColour = glyphColour.withMultipliedBrightness (0.7f);
    else if (down)
        glyphColour = glyphColour.darker (0.4f);
    else if (highlighted)
        glyphColour = glyphColour.brighter (0.4f);

    const auto p = b.padding;
    const auto innerWidth = juce::jmax (0, width - 2 * p);
    // The bottom inset comes off after the padding while the top stays put: a height of 30 with
    // padding 4 and inset 2 leaves 20 px, and a vertically centred glyph moves up by half the
    // inset.
    const auto innerHeight = juce::jmax (0, juce::jmax (0, height - 2 * p) - b.bottomInset);
    // A glyph height of 0 or less means automatic: the shorter inner side is used, so a glyph as
    // wide as it is high fits both ways.
    const auto glyphHeight = (float) (b.glyphHeight > 0 ? b.glyphHeight : juce::jmin (innerWidth, innerHeight));

    g.setFont (b.fontProvider != nullptr ? b.fontProvider (glyphHeight) : getIconFontAwesome (glyphHeight));
    g.setColour (glyphColour);
    // The false turns off the ellipsis, which would otherwise replace a glyph that is slightly too
    // wide.
    g.drawText (b.getButtonText(), juce::Rectangle<float> ((float) p, (float) p, (float) innerWidth, (float) innerHeight),
                b.glyphJustification, false);
}

void LookAndFeelNorvane::drawSmallLabelText (juce::Graphics& g, juce::Label& label, const juce::String& text,
                                             juce::Colour background, juce::Colour textColour)
{
    const auto width = label.getWidth();
    const auto height = label.getHeight();

    g.fillAll (background);
    // This colour remains for the closing drawRect when a disabled label is being edited, so that
    // its frame merges with the background.
    g.setColour (background);

    // While the label is being edited its own text is left out, since the editor on top shows it.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = label.getFont();
        // As many whole lines as the height holds, and at least one: 40 px with a 15 px font
        // allows 2.
        const auto lines = juce::jmax (1, (int) ((float) height / font.getHeight()));
        const auto border = label.getBorderSize();
        const auto horizontal = border.getLeft() + border.getRight();
        const auto vertical = border.getTop() + border.getBottom();

        g.setColour (textColour.withMultipliedAlpha (alpha));
        g.setFont (font);
        // Each margin is the sum of both border sizes of its axis, which leaves a box lower than
        // the text in a table cell. Graphics::drawFittedText would skip the whole text when a
        // repaint covers only the part of the glyphs outside that box (cutting their tops or
        // bottoms); the glyphs are laid out the same way and drawn without that test.
        const juce::Rectangle<int> area (horizontal, vertical, width - 2 * horizontal, height - 2 * vertical);
        // Borders can use up the whole box: with 5 px on every side a label 20 px high loses 10
        // twice, and no text is drawn. With 4 px, a 60 by 20 label leaves 44 by 4.
        if (text.isNotEmpty() && ! area.isEmpty())
        {
            juce::GlyphArrangement glyphs;
            // The line limit and the minimum horizontal scale let long text wrap or be squeezed
            // before it is shortened.
            glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                  (float) area.getHeight(), label.getJustificationType(), lines, label.getMinimumHorizontalScale());
            glyphs.draw (g);
        }

        // Text and outline fade by the same factor, so a disabled label dims evenly.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}
