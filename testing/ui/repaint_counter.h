#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Counts the repaints a component asks for, without a window: installed as the component's cached
// image (which the component then owns), it sees every area the component invalidates. The
// component must be visible for its repaints to reach it.
//
//     auto& repaints = RepaintCounter::installOn (component);
//     component.timerCallback();
//     EXPECT_EQ (repaints.count, 0);
struct RepaintCounter : juce::CachedComponentImage
{
    static RepaintCounter& installOn (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, true; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, true; }
    void releaseResources() override {}

    int count = 0;
};
} // namespace ferrin::testing
