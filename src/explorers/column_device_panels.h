#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/slot_clipboard.h"

class FerrinApiIfc;
class LastSelectedFile;
class ListingCache;

// The device side of an explorer column: the device explorer panel for the two file systems, the
// sound-bank panel and the project panel, with the few operations the column view steers them by.
// The column owns one set; tests hand it a set of their own.
class ColumnDevicePanels
{
public:
    virtual ~ColumnDevicePanels() = default;

    virtual juce::Component& getMachinePanel() = 0;
    virtual juce::Component& getSoundBankPanel() = 0;
    virtual juce::Component& getProjectPanel() = 0;

    // The device explorer panel's device and file system (0 none, 1 samples, 2 raw).
    virtual void setMachineTarget (int deviceIndex) = 0;
    virtual void setMachineFileSystem (int fileSystem) = 0;

    // The project table shows one data path of a data kind: "Size" and "Duration" only for
    // samples, "Write Protected" for everything else. Sets the path and asks for a fresh listing.
    virtual void showProjectPath (const juce::String& path, int dataKind) = 0;
    // Asks for a fresh listing when the index changed.
    virtual void setProjectDeviceIndex (int deviceIndex) = 0;
    virtual void refreshProjectTable() = 0;

    // The shown bank's slots and the bank list.
    virtual void refreshSoundBanks() = 0;
    virtual void setSoundBankDeviceIndex (int deviceIndex) = 0;

    // The wildcard pattern of the device's file types, for what both slot tables accept.
    virtual void setSlotFilePattern (const juce::String& pattern) = 0;
};

// What a column's panels are made with.
struct ColumnDevicePanelsContext
{
    int columnIndex;
    juce::ValueTree column;
    juce::ValueTree devices;
    FerrinApiIfc& api;
    ListingCache& listingCache;
    SlotClipboard& projectClipboard;
    SlotClipboard& soundBankClipboard;
    LastSelectedFile& lastSelectedFile;
};

using ColumnDevicePanelsFactory = std::function<std::unique_ptr<ColumnDevicePanels> (const ColumnDevicePanelsContext&)>;

// The application's panels.
std::unique_ptr<ColumnDevicePanels> makeColumnDevicePanels (const ColumnDevicePanelsContext& context);
