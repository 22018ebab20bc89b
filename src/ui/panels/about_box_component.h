#pragma once

#include "ui/widgets/keyboard_focus_ring.h"
#include "ui/widgets/small_label.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The content of the About dialog: the product icon, "Norvane Ferrin", the shown version and the
// credits of the libraries and fonts by other authors, in a read-only editor that scrolls.
class AboutBoxComponent : public juce::Component
{
public:
    AboutBoxComponent(); // 560 x 220

    void paint (juce::Graphics&) override;
    void resized() override;

    SmallLabel& getTitle() noexcept { return title; }
    SmallLabel& getVersion() noexcept { return version; }
    juce::TextEditor& getCredits() noexcept { return credits; }

private:
    SmallLabel title, version;
    juce::TextEditor credits;
    std::unique_ptr<juce::Drawable> productIcon;
    // The dialog is a window of its own, out of reach of the main window's ring.
    KeyboardFocusRing focusRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBoxComponent)
};

// Opens a new About dialog centred around the component (or the screen when it is null) and returns
// at once. The dialog is modal, closes with Escape and deletes itself when it closes; several may
// be open, each over the one before. The keyboard starts in the credits, which it scrolls; when the
// dialog closes, the focus goes back to the control that held it (or to the page in view).
juce::DialogWindow* launchAboutDialog (juce::Component* centreAround);
