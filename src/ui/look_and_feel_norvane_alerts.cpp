#include "ui/look_and_feel_norvane.h"

#include "ui/focus_ring_alert_window.h"

namespace
{
// An alert window 50 pixels larger than JUCE lays it out, around the same centre, with its
// buttons moved down and right into the extra room. JUCE lays an alert window out again when its
// look-and-feel changes (also while it is shown), which would undo both: the enlargement is
// applied again after every such layout.
class EnlargedAlertWindow : public FocusRingAlertWindow
{
public:
    using FocusRingAlertWindow::FocusRingAlertWindow;

    void enlarge()
    {
        setBounds (getBounds().expanded (25));

        for (auto* child : getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                child->setTopLeftPosition (child->getPosition() + juce::Point<int> (25, 40));
    }

    void lookAndFeelChanged() override
    {
        juce::AlertWindow::lookAndFeelChanged();
        enlarge();
    }
};

// JUCE's AlertWindow::updateLayout keeps this much room beside the text for an icon, and a gap
// of this size around the text: the icon and the text are drawn within them.
constexpr int alertIconRoom = 80;
constexpr int alertEdgeGap = 10;
} // namespace

juce::AlertWindow* LookAndFeelNorvane::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    auto window = std::make_unique<EnlargedAlertWindow> (title, message, iconType, associatedComponent);

    // The buttons and their keys as LookAndFeel_V2 gives them.
    if (numButtons == 1)
    {
        window->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        const juce::KeyPress button1ShortCut ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress button2ShortCut ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

        if (button1ShortCut == button2ShortCut)
            button2ShortCut = juce::KeyPress();

        if (numButtons == 2)
        {
            window->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), button1ShortCut);
            window->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), button2ShortCut);
        }
        else if (numButtons == 3)
        {
            window->addButton (button1, 1, button1ShortCut);
            window->addButton (button2, 2, button2ShortCut);
            window->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    window->enlarge();
    return window.release();
}

int LookAndFeelNorvane::getAlertWindowButtonHeight()
{
    return 40;
}

void LookAndFeelNorvane::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto iconSize = juce::jmin (130, bounds.getHeight() + 20);

    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    // The icon stays whole inside the box, in the room the layout kept for it.
    iconSize = juce::jmax (0, juce::jmin (iconSize, alertIconRoom, bounds.getHeight() - 2 * alertEdgeGap));

    int textX = bounds.getX();

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const juce::Rectangle<int> iconRect (alertEdgeGap, alertEdgeGap, iconSize, iconSize);
        const auto iconArea = iconRect.toFloat();

        juce::Path icon;
        juce::Colour colour;
        char character;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(), iconArea.getBottom(),
                              iconArea.getX(), iconArea.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
            character = '!';
        }
        else
        {
            icon.addEllipse (iconArea);
            colour = juce::Colour (0xff00b0b9).withAlpha ((juce::uint8) 0x66);
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        // The character is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font ((float) iconSize * 0.9f, juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(),
                              juce::Justification::centred, 0);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);

        textX = alertEdgeGap + alertIconRoom + alertEdgeGap;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> textBounds (textX, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}
