#pragma once

#include "ui/widgets/small_label.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A plain dark panel with a title line and a longer message under it, for a dialog or an overlay.
// The message cannot be scrolled or selected: what does not fit is cut off at the bottom. The
// owner sizes and places the box.
class CustomMessageBox : public juce::Component
{
public:
    CustomMessageBox (const juce::String& title, const juce::String& message);

    void paint (juce::Graphics&) override;
    void resized() override;

    SmallLabel& getTitle() noexcept { return title; }
    juce::TextEditor& getMessage() noexcept { return message; }

    const juce::Colour backgroundColour { 0xff2b2b2b };
    const juce::Colour foregroundColour { 0xff646464 }; // outline, title and message

private:
    SmallLabel title;
    juce::TextEditor message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMessageBox)
};
