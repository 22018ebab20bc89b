// The custom combo box beside JUCE's ComboBox under LookAndFeel_V4 (side_by_side.h: "ratio" is
// ours over JUCE's): painting the closed box, and opening a popup of 100 items up to its first
// paint (the menu window painted into an image), its dismissal not timed.
#include "side_by_side.h"
#include "testing/message_pump.h"
#include "testing/ui/window_atoms.h"
#include "ui/widgets/custom_combo_box.h"

namespace
{
using ferrin::bench::comparePainting;
using ferrin::bench::environment;
using ferrin::bench::secondsFor;

constexpr int width = 220, height = 24;

// Before JUCE opens the display (environment()): windows under Xvfb need the atoms interned.
void prepareEnvironment()
{
    static const bool ready = [] {
        ferrin::testing::prepareDisplayForWindows();
        return true;
    }();
    juce::ignoreUnused (ready);
    environment();
}

void paintClosedBox (benchmark::State& state)
{
    prepareEnvironment();
    constexpr int paints = 20;

    juce::CustomComboBox ours;
    ours.setHue (6);
    ours.addItem ("Samples", 1);
    ours.setSelectedId (1, juce::dontSendNotification);
    ours.setSize (width, height);

    juce::LookAndFeel_V4 plain;
    juce::ComboBox theirs;
    theirs.setLookAndFeel (&plain);
    theirs.addItem ("Samples", 1);
    theirs.setSelectedId (1, juce::dontSendNotification);
    theirs.setSize (width, height);

    comparePainting (state, ours, theirs, paints);
    theirs.setLookAndFeel (nullptr);
}

// Shows the popup, paints the menu window once, then closes it outside the timing.
template <typename Show>
double openAndPaint (Show&& show)
{
    auto* manager = juce::ModalComponentManager::getInstance();
    juce::Image first;

    const auto seconds = secondsFor ([&] {
        show();
        ferrin::testing::pumpUntil ([manager] { return manager->getNumModalComponents() > 0; }, 10000);

        if (auto* menu = manager->getModalComponent (0))
            first = menu->createComponentSnapshot (menu->getLocalBounds());
    });

    juce::PopupMenu::dismissAllActiveMenus();
    ferrin::testing::pumpUntil ([manager] { return manager->getNumModalComponents() == 0; }, 10000);
    return seconds;
}

void openPopupOf100Items (benchmark::State& state)
{
    prepareEnvironment();

    juce::CustomComboBox ours;
    juce::LookAndFeel_V4 plain;
    juce::ComboBox theirs;
    theirs.setLookAndFeel (&plain);

    for (int i = 1; i <= 100; ++i)
    {
        ours.addItem ("Sample " + juce::String (i), i);
        theirs.addItem ("Sample " + juce::String (i), i);
    }

    ours.setSelectedId (50, juce::dontSendNotification);
    theirs.setSelectedId (50, juce::dontSendNotification);

    juce::Component host;
    host.addAndMakeVisible (ours);
    host.addAndMakeVisible (theirs);
    ours.setBounds (0, 0, width, height);
    theirs.setBounds (0, 30, width, height);
    host.setSize (width, 60);
    host.addToDesktop (0);
    host.setVisible (true);

    double oursSeconds = 0.0, theirsSeconds = 0.0;

    for (auto _ : state)
    {
        const auto o = openAndPaint ([&] {
            ours.showPopupIfNotActive();
        });
        // The completion clears the flag on the message thread after the menu has gone.
        ferrin::testing::pumpUntil ([&] { return ! ours.isPopupActive(); }, 10000);
        const auto t = openAndPaint ([&] { theirs.showPopup(); });
        oursSeconds += o;
        theirsSeconds += t;
        state.SetIterationTime (o);
    }

    state.counters["ms_ours"] = oursSeconds * 1000.0 / (double) state.iterations();
    state.counters["ms_juce"] = theirsSeconds * 1000.0 / (double) state.iterations();
    state.counters["ratio"] = oursSeconds / theirsSeconds;

    host.removeFromDesktop();
    theirs.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (paintClosedBox)->UseManualTime();
BENCHMARK (openPopupOf100Items)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
