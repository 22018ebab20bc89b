// The trial build: the application with a simulated device on virtual MIDI ports, for trying Ferrin
// without hardware. SIGUSR1 unplugs the device, SIGUSR2 plugs it back in. The link is paced at
// FERRIN_TRIAL_LINK_BYTES_PER_SECOND (default: USB-MIDI at full speed, 1000000; 0 unpaced).

#include <csignal>
#include <cstdlib>

#include "app/stashwell_application.h"
#include "services/log.h"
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
} // namespace

class TrialApplication : public StashwellApplication
{
protected:
    std::shared_ptr<void> startUpHook() override
    {
        auto device = std::make_shared<ferrin::testing::TrialDevice> (linkRateFromEnvironment());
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
        return device;
    }
};

// JUCE's entry point macro hands argv on as const char**.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
START_JUCE_APPLICATION (TrialApplication)
#pragma GCC diagnostic pop
