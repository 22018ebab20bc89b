/*
 * Carries the column view's orders to the three application panels: machine explorer, sound banks
 * and projects. The methods either forward to a panel or write its table's fields and then ask
 * that table for a refresh. The class stays local, and makeColumnDevicePanels hands it out as the
 * abstract ColumnDevicePanels.
 */
#include "explorers/column_device_panels.h"

#include "explorers/machine_file_explorer_panel_component.h"
#include "explorers/plus_vault_backup.h"
#include "explorers/project_backup.h"

namespace
{
class ApplicationColumnPanels : public ColumnDevicePanels
{
public:
    // Both clipboards have the same type, so swapping them would still compile: the sound-bank
    // panel takes soundBankClipboard, the project panel projectClipboard.
    explicit ApplicationColumnPanels (const ColumnDevicePanelsContext& c)
        : machinePanel (c.columnIndex, c.column, c.devices, c.api, c.listingCache, c.lastSelectedFile),
          soundBankPanel (c.api, c.devices, c.listingCache, c.soundBankClipboard, c.columnIndex, c.lastSelectedFile),
          projectPanel (c.api, c.devices, c.listingCache, c.projectClipboard, c.columnIndex, c.lastSelectedFile)
    {
        soundBankPanel.setComponentID ("SoundBankPanel");
        projectPanel.setComponentID ("ProjectPanel");
    }

    juce::Component& getMachinePanel() override { return machinePanel; }
    juce::Component& getSoundBankPanel() override { return soundBankPanel; }
    juce::Component& getProjectPanel() override { return projectPanel; }

    void setMachineTarget (int deviceIndex) override { machinePanel.setTargetMachine (deviceIndex); }
    void setMachineFileSystem (int fileSystem) override { machinePanel.setFileSystem (fileSystem); }

    void showProjectPath (const juce::String& path, int dataKind) override
    {
        auto& table = projectPanel.list;
        // Kind, columns and path are all set before the refresh is asked for.
        table.dataKind = dataKind;
        table.showSampleColumns (dataKind == FsDataList::sampleKind);
        table.setPath (path.toStdString());
        table.requestRefresh();
    }

    void setProjectDeviceIndex (int deviceIndex) override
    {
        auto& table = projectPanel.list;
        // The column view sets the index on each update outside computer mode; returning here
        // keeps the selection while the device is the same.
        if (table.deviceIndex == deviceIndex)
            return;
        // Another unit's slots under the same rows: nothing chosen on the first stays chosen.
        table.deselectAllRows();
        table.deviceIndex = deviceIndex;
        table.requestRefresh();
    }

    void refreshProjectTable() override { projectPanel.list.requestRefresh(); }

    void refreshSoundBanks() override
    {
        soundBankPanel.list.requestRefresh();
        soundBankPanel.requestBankList();
    }

    void setSoundBankDeviceIndex (int deviceIndex) override { soundBankPanel.setDeviceIndex (deviceIndex); }

    void setSlotFilePattern (const juce::String& pattern) override
    {
        projectPanel.list.fileFilterPattern = pattern;
        soundBankPanel.list.fileFilterPattern = pattern;
    }

private:
    // Held by value, so the component references handed out by the getters are valid only as long
    // as this object.
    MachineFileExplorerPanelComponent machinePanel;
    PlusVaultBackup soundBankPanel;
    ProjectBackup projectPanel;
};
} // namespace

std::unique_ptr<ColumnDevicePanels> makeColumnDevicePanels (const ColumnDevicePanelsContext& context)
{
    return std::make_unique<ApplicationColumnPanels> (context);
}
