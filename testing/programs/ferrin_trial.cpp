// The trial build: the application with a simulated device on virtual MIDI ports, for trying Ferrin
// without hardware. SIGUSR1 unplugs the device, SIGUSR2 plugs it back in. The link is paced at
// FERRIN_TRIAL_LINK_BYTES_PER_SECOND (default: USB-MIDI at full speed, 1000000; 0 unpaced). SIGURG
// makes the device answer every chunk written to it a second late, or at once again.
// FERRIN_TRIAL_LAYOUT_DUMP=<file> keeps a description of what is on screen in that file, for scripts
// that drive the window from outside.

#include <csignal>
#include <cstdlib>

#include "app/application_main.h"
#include "app/stashwell_application.h"
#include "base/log.h"
#include "testing/programs/trial_layout_dump.h"
#include "testing/trial/trial_device.h"

namespace
{
double linkRateFromEnvironment()
{
    const auto* text = std::getenv ("FERRIN_TRIAL_LINK_BYTES_PER_SECOND");
    if (text == nullptr || *text == 0)
        return ferrin::testing::TrialDevice::usbMidiFullSpeedBytesPerSecond;
    const auto rate = juce::String (text).getDoubleValue();
    return rate >= 0.0 ? rate : ferrin::testing::TrialDevice::usbMidiFullSpeedBytesPerSecond;
}

// What the start-up hook keeps alive until the application object goes.
struct TrialParts
{
    std::unique_ptr<ferrin::testing::TrialDevice> device;
    std::unique_ptr<ferrin::testing::LayoutDump> layoutDump;
};
} // namespace

class TrialApplication : public StashwellApplication
{
protected:
    std::shared_ptr<void> startUpHook() override
    {
        auto parts = std::make_shared<TrialParts>();
        parts->device = std::make_unique<ferrin::testing::TrialDevice> (linkRateFromEnvironment());
        const std::shared_ptr<ferrin::testing::TrialDevice> device (parts, parts->device.get());
        ferrin::log::info ("Trial build: simulated device \"{}\" on ports {} / {}", ferrin::testing::TrialDevice::portName,
                           device->ports().getInputInfo().identifier, device->ports().getOutputInfo().identifier);

        std::weak_ptr<ferrin::testing::TrialDevice> weak = device;
        getSignalEvents().on (SIGUSR1, [weak] {
            if (auto d = weak.lock())
            {
                ferrin::log::info ("Trial build: the simulated device is unplugged");
                d->unplug();
            }
        });
        getSignalEvents().on (SIGUSR2, [weak] {
            if (auto d = weak.lock())
            {
                ferrin::log::info ("Trial build: the simulated device is plugged in");
                d->plugIn();
            }
        });
        getSignalEvents().on (SIGURG, [weak] {
            if (auto d = weak.lock())
            {
                d->answerWritesLate (! d->answersWritesLate());
                ferrin::log::info ("Trial build: the simulated device answers {}",
                                   d->answersWritesLate() ? "every write late" : "writes at once again");
            }
        });
        if (const auto* dump = std::getenv ("FERRIN_TRIAL_LAYOUT_DUMP"); dump != nullptr && *dump != 0)
        {
            parts->layoutDump = std::make_unique<ferrin::testing::LayoutDump> (
                juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (dump)));
            ferrin::log::info ("Trial build: layout dump in {}", juce::String::fromUTF8 (dump));
        }
        return parts;
    }
};

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, []() -> juce::JUCEApplicationBase* { return new TrialApplication(); });
}
