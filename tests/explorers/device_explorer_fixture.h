#pragma once

// A device explorer panel on a real listing cache whose registry holds no device, with a facade
// that records the arguments of the calls the panel and its table make. Listings are handed to the
// table directly.
#include <chrono>
#include <memory>
#include <tuple>
#include <vector>

#include "explorers/machine_file_explorer_panel_component.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/look_and_feel_test.h"

class DeviceArgumentFacade : public ferrin::testing::RecordingFacade
{
public:
    void copy (const Locurl& source, const Target& target) override
    {
        spendRequestCost();
        copies.emplace_back (source, target);
    }
    void sendSpecialFile (Locurl file, const Target& target) override { specials.emplace_back (file, target); }
    void moveOnComputer (Locurl source, Locurl destination) override { moves.emplace_back (source, destination); }
    void remove (Locurl item) override
    {
        spendRequestCost();
        removes.push_back (item);
    }
    void deleteFileNow (int device, juce::String location, std::function<void()> onFailure) override
    {
        directDeletes.emplace_back (device, location, std::move (onFailure));
    }
    void rename (Locurl from, Locurl to, std::function<void()> onFailure) override { renames.emplace_back (from, to, std::move (onFailure)); }
    void createFolder (Locurl folder, std::function<void()> onSuccess, std::function<void()> onFailure) override
    {
        folders.emplace_back (folder, std::move (onSuccess), std::move (onFailure));
    }

    // Each copy and remove then takes at least this long on the clock, as a real queue's does: a
    // test of slicing sees slices however fast the machine (the recording alone took ~0.1 us, and
    // a fast core fitted 100,000 of them into one 10 ms slice).
    std::chrono::nanoseconds requestCost { 0 };

    std::vector<std::pair<Locurl, Target>> copies, specials;
    std::vector<std::pair<Locurl, Locurl>> moves;
    std::vector<Locurl> removes;
    std::vector<std::tuple<int, juce::String, std::function<void()>>> directDeletes;
    std::vector<std::tuple<Locurl, Locurl, std::function<void()>>> renames;
    std::vector<std::tuple<Locurl, std::function<void()>, std::function<void()>>> folders;

private:
    void spendRequestCost() const
    {
        if (requestCost.count() == 0)
            return;
        const auto until = std::chrono::steady_clock::now() + requestCost;
        while (std::chrono::steady_clock::now() < until)
        {
        }
    }
};

struct Row
{
    const char* name;
    bool isDirectory = false;
    uint32_t size = 0;
};

class DeviceExplorerTest : public ferrin::testing::LookAndFeelTest
{
protected:
    static constexpr int device = 5;

    ~DeviceExplorerTest() override
    {
        panel.reset();
    }

    // A connected device node with the given method flags set.
    juce::ValueTree addDevice (int index, std::initializer_list<juce::Identifier> methods, const juce::String& name = "Osprey")
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::deviceIndex, index, nullptr);
        node.setProperty (IDs::name, name, nullptr);
        for (const auto& method : methods)
            node.setProperty (method, true, nullptr);
        devices.appendChild (node, nullptr);
        node.setProperty (IDs::connected, true, nullptr);
        return node;
    }

    // A panel on the sample file system of `device`, shown at 500 x 300.
    void makePanel (int cappedIntervalMs = 5000)
    {
        if (devices.getNumChildren() == 0)
            addDevice (device, { IDs::fsReadDir, IDs::fsWriteFile });
        column.setProperty (IDs::targetMachine, device, nullptr);
        panel = std::make_unique<MachineFileExplorerPanelComponent> (1, column, devices, api, cache, selection, cappedIntervalMs);
        panel->setSize (500, 300);
        panel->showWarning = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); };
        panel->getTable().showWarning = panel->showWarning;
        panel->setFileSystem (1);
        // The constructor's path box change and the column's target arrive through the message loop.
        ferrin::testing::pumpUntil ([&] { return panel->getTable().getDeviceIndex() == device && ! panel->isUpdatePending(); });
    }

    MachineFileTableListComponent& table() { return panel->getTable(); }

    static std::vector<FileListingEntry> entries (const juce::String& folder, std::initializer_list<Row> rows, int machine = device)
    {
        std::vector<FileListingEntry> result;
        for (const auto& row : rows)
            result.push_back ({ row.name, folder, machine, row.size, 7, row.isDirectory });
        return result;
    }

    // Shows rows in the table at once.
    void show (const juce::String& folder, std::initializer_list<Row> rows)
    {
        if (table().getPath() != folder)
            table().setPath (folder);
        table().setListing (entries (folder, rows));
        table().handleAsyncUpdate();
        table().cancelPendingUpdate();
    }

    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (const auto& row : table().getRows())
            names.add (row.name);
        return names;
    }

    ferrin::testing::DeviceRegistryStandIn registry;
    juce::ValueTree devices { IDs::DEVICES };
    ListingCache cache { registry, devices, { 20 } };
    juce::ValueTree column { IDs::COLUMN };
    DeviceArgumentFacade api;
    LastSelectedFile selection;
    juce::StringArray warnings;
    std::unique_ptr<MachineFileExplorerPanelComponent> panel;
};
