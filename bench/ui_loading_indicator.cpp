// What a loading indicator costs per second of its life, shown in a window: its 33 ms timer ticks
// and repaints while the ring turns, and nothing else happens while it is idle or shows its mark.
// Beside it, in the same run, empty components with the same timer (one that only ticks, one that
// also repaints) and the window alone. Each iteration runs the message loop for one second, so the
// CPU column is the message thread's CPU milliseconds per second, and "process_cpu_ms_per_s" that
// of every thread (JUCE's timer thread wakes for every tick of every timer, and for the window's
// own 100 Hz vertical-blank timer on a display that reports no refresh rate, as Xvfb does);
// "paints_per_s" counts the painted frames. Run under a display: xvfb-run -a
// build/bench/bench_ui_loading_indicator (the X server's own work is not counted).
#include "state/identifiers.h"
#include "testing/ui/desktop_window.h"
#include "ui/panels/loading.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include <sys/resource.h>

// The blocking step of JUCE's own runDispatchLoop (juce_events, Linux), as the application's loop
// runs. runDispatchLoopUntil polls with 1 ms sleeps instead, which alone costs the message thread
// about 80 ms a second and would hide what is measured here.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
int paints = 0;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Runs the message loop as the application does, for a second: a timer thread message wakes it at the end.
class OneSecondOfLoop : private juce::Timer
{
public:
    void run()
    {
        over = false;
        startTimer (1000);

        while (! over)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

private:
    void timerCallback() override
    {
        stopTimer();
        over = true;
    }

    bool over = false;
};

class EmptyTimerComponent : public juce::Component,
                            private juce::Timer
{
public:
    explicit EmptyTimerComponent (bool repaintEachTick) : repaints (repaintEachTick) { startTimer (33); }
    ~EmptyTimerComponent() override { stopTimer(); }

    void paint (juce::Graphics&) override { ++paints; }

private:
    void timerCallback() override
    {
        if (repaints)
            repaint();
    }

    const bool repaints;
};

class CountedLoading : public Loading
{
public:
    using Loading::Loading;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        Loading::paint (g);
    }
};

enum Variant
{
    windowAlone,
    emptyTicking,
    emptyRepainting,
    loadingIdle,
    loadingSpinning,
    loadingFailed
};

const char* const variantNames[] { "window alone", "empty component, 33 ms timer that only ticks",
                                   "empty component, 33 ms timer that repaints", "Loading, idle (no device)",
                                   "Loading, spinning", "Loading, failed" };

juce::ValueTree devicesFor (Variant variant)
{
    juce::ValueTree devices (IDs::DEVICES);

    if (variant == loadingSpinning || variant == loadingFailed)
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::connected, false, nullptr);
        device.setProperty (IDs::tryConnect, variant == loadingSpinning, nullptr);
        device.setProperty (IDs::errorMessage, variant == loadingFailed ? "No response" : "", nullptr);
        devices.appendChild (device, nullptr);
    }

    return devices;
}

std::unique_ptr<juce::Component> make (Variant variant)
{
    switch (variant)
    {
        case windowAlone:
            return std::make_unique<juce::Component>();
        case emptyTicking:
            return std::make_unique<EmptyTimerComponent> (false);
        case emptyRepainting:
            return std::make_unique<EmptyTimerComponent> (true);
        default:
            return std::make_unique<CountedLoading> (devicesFor (variant));
    }
}

void secondOfLife (benchmark::State& state)
{
    const auto variant = (Variant) state.range (0);
    const auto count = (int) state.range (1);
    state.SetLabel ((juce::String (variantNames[variant]) + " x" + juce::String (count)).toStdString());

    std::vector<std::unique_ptr<juce::Component>> components;

    for (int i = 0; i < count; ++i)
    {
        components.push_back (make (variant));
        components.back()->setBounds ((i % 10) * 26, (i / 10) * 26, 24, 24);
    }

    auto window = std::make_unique<ferrin::testing::DesktopWindow> (std::initializer_list<juce::Component*> {}, 260, 26 * ((count + 9) / 10));

    for (auto& component : components)
        window->addAndMakeVisible (*component);

    // Let the window appear and settle before counting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    paints = 0;

    OneSecondOfLoop loop;
    const auto processCpuBefore = processCpuSeconds();

    for (auto _ : state)
        loop.run();

    state.counters["paints_per_s"] = benchmark::Counter ((double) paints / (double) state.iterations());
    // Every thread of the process, JUCE's timer thread included, which wakes for each timer tick.
    state.counters["process_cpu_ms_per_s"] = (processCpuSeconds() - processCpuBefore) * 1000.0 / (double) state.iterations();
    components.clear();
    window.reset();
}

void variants (benchmark::internal::Benchmark* b)
{
    for (int variant = windowAlone; variant <= loadingFailed; ++variant)
        for (const auto count : { 1, 10 })
            b->Args ({ variant, count });
}
} // namespace

BENCHMARK (secondOfLife)->Apply (variants)->Iterations (5)->Unit (benchmark::kMillisecond);
