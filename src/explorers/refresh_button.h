#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ListingCacheIfc;

// The circular-arrows button of the device-side panels. Owners listen to its clicks and ask the
// listing cache for a fresh listing; the button itself only shows, by turning, that the cache's
// listing thread still has requests queued, and tells their number in its tooltip. It polls the
// cache on a timer while it is showing: every 33 ms while it turns, every 250 ms while it stands
// still. The device view holds six of them, mostly on pages out of sight, where polling cost two
// dozen timer callbacks a second for nothing.
class RefreshButton : public juce::Button,
                      private juce::Timer
{
public:
    explicit RefreshButton (ListingCacheIfc& listingCache);
    ~RefreshButton() override;

    // Owners set these; 0x20206202 and 0x20206203 are set alongside but not read here.
    enum ColourIds
    {
        glyphColourId = 0x20206200,
        glyphDownColourId = 0x20206201,
    };

    // The timer's period while the arrow turns, and while it stands still.
    static constexpr int turningIntervalMs = 33;
    static constexpr int stillIntervalMs = 250;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;

    float getPhase() const noexcept { return phase; }
    juce::uint64 getNumPendingRequests() const noexcept { return numPendingRequests; }

    // The glyph's colour while hovered: two sevenths of the way towards white, alpha kept.
    static juce::Colour lightenedForHover (juce::Colour colour);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

private:
    // Tells when the button starts or stops showing, through its own visibility or any parent's.
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher (RefreshButton& b) : juce::ComponentMovementWatcher (&b), button (b) {}
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override { button.showingChanged(); }

    private:
        RefreshButton& button;
    };

    void showingChanged();

    ListingCacheIfc& listingCache;
    ShowingWatcher showingWatcher { *this };
    const float step = 0.01f; // a turn in 100 ticks, about 3.3 s
    float phase = 0.0f;       // in turns, within [0, 1]
    juce::uint64 numPendingRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshButton)
};
