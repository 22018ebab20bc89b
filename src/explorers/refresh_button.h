#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class ListingCacheIfc;

// The circular-arrows button of the device-side panels. Owners listen to its clicks and ask the
// listing cache for a fresh listing; the button itself only shows, by turning, that the cache's
// listing thread still has requests queued, and tells their number in its tooltip. While it turns,
// a 33 ms timer drives the arrow and reads the count. While it stands still it runs no timer of
// its own but reads the count on its window's vertical blank, which wakes the message loop anyway:
// the device view holds six of them, and polling timers kept an idle application busy. A button
// out of sight does neither.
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

    // The timer's period while the arrow turns.
    static constexpr int turningIntervalMs = 33;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;
    // Whether the button looks at the cache on its window's vertical blanks: while it is showing.
    bool watchesVerticalBlank() const noexcept { return verticalBlank != nullptr; }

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
    void lookOnVerticalBlank();

    ListingCacheIfc& listingCache;
    ShowingWatcher showingWatcher { *this };
    const float step = 0.01f; // a turn in 100 ticks, about 3.3 s
    float phase = 0.0f;       // in turns, within [0, 1]
    juce::uint64 numPendingRequests = 0;
    std::unique_ptr<juce::VBlankAttachment> verticalBlank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshButton)
};
