#pragma once

// Device-side panels of an explorer column that note every call the column makes, in one log per
// column, as "call argument" texts.
#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/column_device_panels.h"
#include "ui/widgets/has_hue.h"

class FakeColumnPanels : public ColumnDevicePanels
{
public:
    struct Panel : juce::Component, HasHue
    {
    };

    explicit FakeColumnPanels (juce::StringArray& callLog) : log (callLog) {}

    // Makes the panels of every column with one log per column index.
    static ColumnDevicePanelsFactory factory (std::map<int, juce::StringArray>& logs)
    {
        return [&logs] (const ColumnDevicePanelsContext& context) { return std::make_unique<FakeColumnPanels> (logs[context.columnIndex]); };
    }

    juce::Component& getMachinePanel() override { return machine; }
    juce::Component& getSoundBankPanel() override { return soundBank; }
    juce::Component& getProjectPanel() override { return project; }
    void setMachineTarget (int index) override { log.add ("machineTarget " + juce::String (index)); }
    void setMachineFileSystem (int fs) override { log.add ("fileSystem " + juce::String (fs)); }
    void showProjectPath (const juce::String& path, int kind) override { log.add ("projectPath " + path + " " + juce::String (kind)); }
    void setProjectDeviceIndex (int index) override { log.add ("projectDevice " + juce::String (index)); }
    void refreshProjectTable() override { log.add ("projectRefresh"); }
    void refreshSoundBanks() override { log.add ("soundBankRefresh"); }
    void setSoundBankDeviceIndex (int index) override { log.add ("soundBankDevice " + juce::String (index)); }
    void setSlotFilePattern (const juce::String& pattern) override { log.add ("pattern " + pattern); }

    Panel machine, soundBank, project;
    juce::StringArray& log;
};
