#include "explorers/column_device_panels.h"

#include <string>
#include <vector>

// Stands for the data-slot tables' clipboard until those tables exist.
struct SlotClipboard
{
    std::vector<std::string> copied, cut;
};

namespace
{
// Empty places for the device-side panels, which are still to come: the column lays them out and
// shows them as it will show the real ones.
class PlaceholderPanels : public ColumnDevicePanels
{
public:
    PlaceholderPanels()
    {
        machinePanel.setComponentID ("MachineFileExplorer");
        soundBankPanel.setComponentID ("SoundBankPanel");
        projectPanel.setComponentID ("ProjectPanel");
    }

    juce::Component& getMachinePanel() override { return machinePanel; }
    juce::Component& getSoundBankPanel() override { return soundBankPanel; }
    juce::Component& getProjectPanel() override { return projectPanel; }
    void setMachineTarget (int) override {}
    void setMachineFileSystem (int) override {}
    void showProjectPath (const juce::String&, int) override {}
    void setProjectDeviceIndex (int) override {}
    void refreshProjectTable() override {}
    void refreshSoundBanks() override {}
    void setSoundBankDeviceIndex (int) override {}
    void setSlotFilePattern (const juce::String&) override {}

private:
    juce::Component machinePanel, soundBankPanel, projectPanel;
};
} // namespace

std::unique_ptr<ColumnDevicePanels> makeColumnDevicePanels (const ColumnDevicePanelsContext&)
{
    return std::make_unique<PlaceholderPanels>();
}

std::shared_ptr<SlotClipboard> makeSlotClipboard()
{
    return std::make_shared<SlotClipboard>();
}
