#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text caret whose blink timer runs only while its editor has the keyboard focus. The
// framework's caret starts blinking once its editor is laid out and never stops, focused or not,
// shown or not: every editable field of every page, hidden ones too, would wake the message
// thread 2.6 times a second for a caret that is not drawn.
class FocusedCaret : public juce::CaretComponent
{
public:
    explicit FocusedCaret (juce::Component* keyFocusOwner);

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    bool isBlinking() const { return blink.isTimerRunning(); }

    static constexpr int blinkIntervalMs = 380;

private:
    bool shouldBeShown() const;
    void blinkOnce();

    struct Blink : juce::Timer
    {
        explicit Blink (FocusedCaret& c) : caret (c) {}
        void timerCallback() override { caret.blinkOnce(); }
        FocusedCaret& caret;
    };

    juce::Component* owner;
    Blink blink { *this };
};
