/*
 * Builds the content of a modal information window and opens that window. The constructor fills
 * the children and sets the size, which places them through resized(); paint() adds just the
 * background and the icon, in the corner that resized() leaves free. launchAboutDialog() measures
 * the content, hands it to the dialog, and sets size and position again once the window exists. It
 * notes the keyboard focus before the dialog takes it, for the callback that runs on closing.
 */
#include "ui/panels/about_box_component.h"

#include "services/ferrin_version.h"
#include "ui/focus_return.h"
#include "ui/panels/product_artwork.h"

AboutBoxComponent::AboutBoxComponent()
    : title ("Norvane Ferrin"),
      version (ferrin::shownVersion),
      productIcon (ProductArtwork::createProductIcon())
{
    credits.setMultiLine (true, true);
    credits.setReadOnly (true);
    credits.setText (ProductArtwork::getCreditsText(), juce::dontSendNotification);
    // Escape reaches the dialog, which closes.
    credits.setEscapeAndReturnKeysConsumed (false);

    addAndMakeVisible (title);
    addAndMakeVisible (version);
    addAndMakeVisible (credits);
    addAndMakeVisible (focusRing);
    // Last, because it runs resized() at once; launchAboutDialog() also reads this size as the one
    // to keep.
    setSize (560, 220);
}

void AboutBoxComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    // Each side is 44 pixels at most. With a width or height of 16 or less a side becomes zero or
    // negative, the area counts as empty and no icon is drawn.
    const juce::Rectangle<float> iconArea (8.0f, 8.0f, (float) juce::jmin (getWidth() - 16, 44), (float) juce::jmin (getHeight() - 16, 44));

    if (productIcon != nullptr && ! iconArea.isEmpty())
        productIcon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

void AboutBoxComponent::resized()
{
    // At 560 x 220 the inner area is 544 x 204: title and version start at x 72, 480 wide, at y 8
    // and 28. The credits start at y 60 and are 152 high, which leaves 8 pixels below them.
    const auto innerWidth = juce::jmax (getWidth() - 16, 0);
    const auto innerHeight = juce::jmax (getHeight() - 16, 0);
    const auto headerHeight = juce::jmin (innerHeight, 44);
    const auto iconColumn = juce::jmin (innerWidth, 64);
    const auto titleHeight = juce::jmin (headerHeight, 20);

    title.setBounds (8 + iconColumn, 8, innerWidth - iconColumn, titleHeight);
    version.setBounds (8 + iconColumn, 8 + titleHeight, innerWidth - iconColumn, juce::jmin (headerHeight - titleHeight, 20));
    credits.setBounds (8, headerHeight + 16, innerWidth, juce::jmax (innerHeight - headerHeight - 8, 0));
}

juce::DialogWindow* launchAboutDialog (juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About";
    auto content = std::make_unique<AboutBoxComponent>();
    // Measured while this function still owns the content; release() leaves the pointer empty.
    const auto contentSize = content->getLocalBounds();
    options.content.setOwned (content.release());
    options.componentToCentreAround = centreAround;
    options.dialogBackgroundColour = juce::Colour (0xff1e1e1e);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Either component may be deleted while the dialog is open, and a safe pointer then gives
    // null. With nothing focused, centreAround takes the place of the focused control's window.
    const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    const juce::Component::SafePointer<juce::Component> window (focused != nullptr ? focused->getTopLevelComponent() : centreAround);
    auto* dialog = options.create();
    // Focused itself, the window would keep the keys from the credits: it hands the focus to them.
    dialog->setWantsKeyboardFocus (false);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([focused, window] (int) {
                                 ScopedFocusReturn::giveBack (focused.getComponent(), window.getComponent());
                             }),
                             true);

    // JUCE sizes the window for its own title bar and border and only then switches to the native
    // title bar, which leaves the content 2 pixels wider and a title bar higher than it asked for.
    if (dialog != nullptr)
    {
        dialog->setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());
        // The change of size keeps the top left corner in place, so the window has to be centred
        // again.
        dialog->centreAroundComponent (centreAround, dialog->getWidth(), dialog->getHeight());
    }

    return dialog;
}
