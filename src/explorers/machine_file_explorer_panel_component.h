#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "explorers/device_explorer_ifc.h"
#include "explorers/file_list.h"
#include "explorers/last_selected_file.h"
#include "explorers/machine_file_table_list_component.h"
#include "explorers/task_subscriptions.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/message_thread_slices.h"
#include "state/listing_cache.h"
#include "ui/async_updater_with_capped_frequency.h"
#include "ui/panels/file_drop_overlay_component.h"
#include "ui/safe_change_broadcaster.h"
#include "ui/widgets/custom_combo_box.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/has_hue.h"

// The device side of an explorer column: one folder of the connected device's sample or raw file
// system in the device file table, under a path box of the visited folders and the go-up,
// create-folder and refresh buttons, with an item counter over the table's header. It asks the
// listing cache for listings, creates folders, refreshes the shown folder when a job that touched
// it ends, and takes drops of computer files and device entries (machine_file_explorer_panel_drops.cpp).
// Message thread; the facade's folder callbacks may come from a device thread and only post work.
class MachineFileExplorerPanelComponent : public juce::Component,
                                          public juce::DragAndDropTarget,
                                          public juce::ChangeListener,
                                          public juce::Label::Listener,
                                          public juce::Button::Listener,
                                          public SafeChangeBroadcaster,
                                          public juce::CustomComboBox::Listener,
                                          public juce::FileDragAndDropTarget,
                                          public HasHue,
                                          public juce::ValueTree::Listener,
                                          public AsyncUpdaterWithCappedFrequency,
                                          public DeviceExplorerIfc,
                                          public ListingCacheIfc::Listener,
                                          public FerrinApiIfc::Listener,
                                          public FerrinTask::Listener
{
public:
    // The Name column's width below which names read as a few letters and "...": the item counter
    // gives way before the column goes below it.
    static constexpr int readableNameWidth = 100;
    // The largest folder that a finished job refreshes at once; larger ones go through the capped updater.
    static constexpr int maxRowsForImmediateRefresh = 100;

    MachineFileExplorerPanelComponent (int listId, juce::ValueTree column, juce::ValueTree devices, FerrinApiIfc& ferrinApi,
                                       ListingCache& listingCache, LastSelectedFile& lastSelectedFile,
                                       int cappedIntervalMs = AsyncUpdaterWithCappedFrequency::defaultIntervalMs);
    ~MachineFileExplorerPanelComponent() override;

    void setTargetMachine (int deviceIndex);
    // 1 the sample file system, 2 the raw file system, 0 none.
    void setFileSystem (int fileSystem);
    int getFileSystem() const { return fileSystem.load(); }

    MachineFileTableListComponent& getTable() { return *table; }
    juce::CustomComboBox& getPathBox() { return *pathBox; }
    juce::Button& getGoUpButton() { return *goUpButton; }
    juce::Button& getCreateFolderButton() { return *createFolderButton; }
    juce::Button& getRefreshButton() { return *refreshButton; }
    juce::Label& getItemCountLabel() { return itemCountLabel; }
    FileDropOverlayComponent& getDropOverlay() { return dropOverlay; }
    const std::vector<juce::String>& getHistory() const { return history; }

    // juce::Component
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

    // Drops (machine_file_explorer_panel_drops.cpp)
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    bool isFileDragAcceptable (const juce::StringArray& files);
    // Why files dragged from the operating system are refused, for the user: empty when they are taken.
    juce::String whyFileDragIsRefused (const juce::StringArray& files);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override {}
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::CustomComboBox*) override;
    void setHue (int newHue) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    // DeviceExplorerIfc
    void goToDirectory (const juce::String& path) override;
    void createFolder() override;
    void refresh() override;
    juce::String getCurrentPath() override;
    void goUp() override;
    void queueInOrder (size_t count, std::function<void (size_t)> request, std::function<void()> finished = {}) override
    {
        dropRequests.run (count, std::move (request), std::move (finished));
    }

    void sampleListingChanged (const juce::String& path, const std::vector<FileListingEntry>& listing) override;
    void rawListingChanged (const juce::String& path, const std::vector<FileListingEntry>& listing) override;

    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void finished (std::shared_ptr<FerrinTask>) override;

    // Warning boxes (title, message); tests put a recorder here.
    std::function<void (const juce::String&, const juce::String&)> showWarning;

private:
    void rebuildPathBox();
    void updateItemCount();
    void layOutItemCount();
    void forgetTasks();
    void requestListingUpdate();
    void refreshIfShownFolder (const juce::String& fullPath);
    void refreshIfNewEntry (const juce::String& fullPath, const juce::String& cwd);
    juce::ValueTree columnDevice() const;
    // Whether a drop lands on the raw file system (presets) rather than the sample one.
    bool dropTargetsRawFileSystem (bool deviceWritesRaw) const;
    void dropFromComputer (FileList list);
    void dropFromDevice (FileList list, juce::Component* source);
    // A move on one device that could not end well: see the drops file.
    bool isRefusedMove (const FileList& list, const FileList::Entry& entry, juce::Component* source);
    bool isSameDevice (const FileList& list) const;

public:
    // Requests of a drop or of the table's rows are still being queued.
    bool isQueuingDrop() const { return dropRequests.isBusy(); }

private:
    std::unique_ptr<MachineFileTableListComponent> table;
    std::unique_ptr<juce::CustomComboBox> pathBox;
    std::vector<juce::String> history;
    FileDropOverlayComponent dropOverlay;
    std::unique_ptr<FontButton> goUpButton, createFolderButton;
    std::unique_ptr<juce::Button> refreshButton;
    juce::ValueTree column, devices;
    int targetMachine = 0;
    std::atomic<int> fileSystem { 0 };
    FerrinApiIfc& ferrinApi;
    ListingCache& listingCache;
    bool acceptsFileDrag = false;
    // Why the files dragged now are refused: said once, when they are dropped all the same.
    juce::String fileDragRefusal;
    const std::vector<juce::String> sampleWriteMethods { "fsWriteFile" };
    const std::vector<juce::String> rawWriteMethods { "fsRawWriteFile" };
    juce::StringArray supportedExtensions;
    juce::Label itemCountLabel { "SelectedLabel" };
    TaskSubscriptions joinedTasks { *this };
    // A drop's or the table's requests, one per row: a drag or a delete of 100,000 rows is queued
    // without holding the window.
    MessageThreadSlices dropRequests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MachineFileExplorerPanelComponent)
};
