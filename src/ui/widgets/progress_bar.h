#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The program's progress bar, in the global namespace and so apart from juce::ProgressBar: a
// grey fill up to the fraction done with the percentage centred over it, a full green bar with
// "100 %" from 99.9 % on, nothing at exactly 0. A report only marks the bar; a 33 ms timer that runs for the
// bar's whole life repaints it, so any number of reports costs at most one repaint per tick.
// Message thread only.
class ProgressBar : public juce::Component,
                    private juce::Timer
{
public:
    static constexpr int repaintIntervalMs = 33;

    ProgressBar();
    ~ProgressBar() override;

    // Clamped to 0 to 1; the text is the percentage rounded half to even and " %", at most 99
    // until the bar shows its finished look.
    void setProgress (double value);

    double getProgress() const noexcept { return progress; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    // Repaints when a report came since the last tick; public so that tests need not wait for it.
    void timerCallback() override;

private:
    double progress = 0.0;
    std::atomic<bool> repaintPending { false };
    juce::String text { "0.0" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressBar)
};
