#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "explorers/chosen_files.h"
#include "explorers/computer_explorer_ifc.h"
#include "explorers/computer_file_list_component.h"
#include "explorers/folder_listing.h"
#include "explorers/last_selected_file.h"
#include "explorers/task_subscriptions.h"
#include "jobs/background_drop_work.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/message_thread_slices.h"
#include "ui/async_updater_with_capped_frequency.h"
#include "ui/panels/file_drop_overlay_component.h"
#include "ui/widgets/custom_combo_box.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/has_hue.h"
#include "ui/widgets/small_label.h"

// The computer side of an explorer column: one folder of the computer in the computer file table,
// under a path box of roots and the go-up, create-folder and refresh buttons. It keeps the shown
// folder in COLUMN "computercwd", publishes the selection to the shared selection, copies and pastes
// file lists through the clipboard, deletes after a confirmation, creates folders, rescans when a job
// writes into the shown folder, and takes drops from the explorers and the operating system.
// Everything runs on the message thread except the folder scan, on the thread "Juce FileBrowser",
// which consults the filter under filterLock.
class ComputerFileBrowserComponent : public juce::Component,
                                     public juce::FileBrowserListener,
                                     public juce::TextEditor::Listener,
                                     public juce::Button::Listener,
                                     public juce::CustomComboBox::Listener,
                                     public juce::FileFilter,
                                     public juce::DragAndDropTarget,
                                     public juce::FileDragAndDropTarget,
                                     public HasHue,
                                     public juce::ValueTree::Listener,
                                     public AsyncUpdaterWithCappedFrequency,
                                     public juce::ChangeListener,
                                     public ComputerExplorerIfc,
                                     public FerrinApiIfc::Listener,
                                     public FerrinTask::Listener
{
public:
    // openMode, canSelectFiles, canSelectDirectories, canSelectMultipleItems, filenameBoxIsReadOnly,
    // warnAboutOverwriting: what the column view passes.
    static constexpr int columnFlags = 221;

    ComputerFileBrowserComponent (int flags, const juce::File& initialFileOrDirectory, const juce::WildcardFileFilter* fileFilter,
                                  juce::FilePreviewComponent* previewComp, const juce::String& nameOfComponent, int selectionId,
                                  juce::ValueTree column, juce::ValueTree audioPreview, FerrinApiIfc& ferrinApi,
                                  juce::ValueTree explore, LastSelectedFile& lastSelectedFile,
                                  int cappedIntervalMs = AsyncUpdaterWithCappedFrequency::defaultIntervalMs);
    ~ComputerFileBrowserComponent() override;

    // The explore page swaps the filter while scans may run; the browser never deletes one.
    void setFileFilter (const juce::WildcardFileFilter* newFilter);

    void setRoot (const juce::File& newRoot);
    const juce::File& getRoot() const { return currentRoot; }
    const juce::Array<juce::File>& getChosenFiles() const { return chosenFiles.getFiles(); }
    juce::String getFileNameText() const { return filenameBox.getText(); }

    ComputerFileListComponent& getTable() { return *fileListComponent; }
    FolderListing& getListing() { return *fileList; }
    juce::CustomComboBox& getPathBox() { return currentPathBox; }
    juce::Button& getGoUpButton() { return *goUpButton; }
    FileDropOverlayComponent& getDropOverlay() { return dropOverlay; }

    // The number of listing rescans this browser asked for (tests count them).
    int getRefreshCount() const { return refreshCount; }
    // Files dropped from the operating system are still being copied.
    bool isCopyingDrop() const { return dropCopies.isBusy(); }
    // Copies of dropped or pasted rows are still being asked for.
    bool isQueuingRequests() const { return requests.isBusy(); }

    // The path box's roots: the framework browser's default roots on this system.
    static void getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths);

    // juce::Component
    void lookAndFeelChanged() override { resized(); }
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::FileBrowserListener
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    // juce::TextEditor::Listener
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::CustomComboBox*) override;

    // juce::FileFilter
    bool isFileSuitable (const juce::File&) const override;
    bool isDirectorySuitable (const juce::File&) const override { return true; }

    // Drops (computer_file_browser_drops.cpp)
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    // The overlay's headline for a number of dragged items.
    juce::String makeDropHeadline (int count);

    void setHue (int newHue) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override { refresh(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // ComputerExplorerIfc
    void createFolder() override;
    void deleteSelectedFiles() override;
    juce::String getCurrentPath() override;
    void refresh() override;
    void goUp() override;
    bool containsFile (const juce::File&) override;

    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void finished (std::shared_ptr<FerrinTask>) override;

    // Ctrl+V: every file list entry on the clipboard becomes a copy into the shown folder.
    void pasteFiles (const juce::StringArray& paths);

private:
    void applyDataSource();
    void callBrowserListeners (const std::function<void (juce::FileBrowserListener&)>& call);

    const juce::WildcardFileFilter* fileFilter;
    mutable juce::ReadWriteLock filterLock;
    const int flags;
    juce::File currentRoot;
    ChosenFiles chosenFiles;
    juce::TimeSliceThread thread { "Juce FileBrowser" };
    std::unique_ptr<FolderListing> fileList;
    std::unique_ptr<ComputerFileListComponent> fileListComponent;
    juce::FilePreviewComponent* previewComp;
    juce::CustomComboBox currentPathBox { "path" };
    juce::TextEditor filenameBox;
    SmallLabel fileLabel { "file: " };
    std::unique_ptr<FontButton> goUpButton, createFolderButton, refreshButton;
    FileDropOverlayComponent dropOverlay;
    juce::ValueTree column, audioPreview, explore;
    FerrinApiIfc& ferrinApi;
    LastSelectedFile& lastSelectedFile;
    const int selectionId;
    juce::ListenerList<juce::FileBrowserListener> browserListeners;
    juce::StringArray rootPaths;
    TaskSubscriptions joinedTasks { *this };
    int refreshCount = 0;
    // Requests of a drop or a paste, one per row: 100,000 rows are queued without holding the window,
    // one action's after the other's.
    MessageThreadSlices requests;
    // Files dropped from the operating system are copied there. Declared last: destroyed first, so
    // no copy's end reaches a browser half gone.
    BackgroundDropWork dropCopies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComputerFileBrowserComponent)
};
