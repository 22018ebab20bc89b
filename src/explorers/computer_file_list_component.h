#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "explorers/computer_explorer_ifc.h"
#include "explorers/double_click_beside_columns.h"
#include "explorers/folder_listing.h"
#include "explorers/last_selected_file.h"
#include "explorers/task_subscriptions.h"
#include "jobs/ferrin_api_ifc.h"
#include "ui/widgets/has_hue.h"

// The table of the computer browser: one folder's entries with name, size and, for audio files,
// channels, bit depth and sample rate; a context menu, keys, drags of the selected rows, a pending
// selection request from the COLUMN node, the shared-selection marker, and a rescan when a job
// produced files in or below the shown folder. The browser treats it as its file list component: it
// offers the calls of the framework's directory-contents display over the browser's own listing.
// An entry whose name is not valid UTF-8 is shown, but refused by name when it is selected.
// Message thread; the listing is filled on the browser's thread and read under its own lock.
class ComputerFileListComponent : public juce::TableListBox,
                                  public juce::TableListBoxModel,
                                  public juce::ChangeListener,
                                  public juce::Label::Listener,
                                  public HasHue,
                                  public juce::ValueTree::Listener,
                                  public juce::ChangeBroadcaster,
                                  public FerrinApiIfc::Listener,
                                  public FerrinTask::Listener,
                                  public LastSelectedFile::Listener
{
public:
    enum ColumnIds
    {
        nameColumn = 2,
        sizeColumn = 3,
        channelsColumn = 5,
        bitDepthColumn = 6,
        sampleRateColumn = 7
    };

    enum MenuIds
    {
        deleteItem = 2,
        createFolderItem = 4,
        refreshItem = 5,
        revealItem = 6,
        splitItem = 7,
        sumItem = 8
    };

    ComputerFileListComponent (FolderListing& listing, ComputerExplorerIfc* explorer, int selectionId,
                               juce::ValueTree audioPreview, FerrinApiIfc& ferrinApi, juce::ValueTree column,
                               LastSelectedFile& lastSelectedFile);
    ~ComputerFileListComponent() override;

    // juce::Component
    void paintOverChildren (juce::Graphics&) override;
    // Shift+F10 and the Menu key open the context menu at the keyboard's row.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    // As the framework's directory-contents display: the browser listens for selection changes,
    // clicks and double-clicks.
    void addListener (juce::FileBrowserListener* listener) { browserListeners.add (listener); }
    void removeListener (juce::FileBrowserListener* listener) { browserListeners.remove (listener); }
    void sendSelectionChangeMessage();
    void sendDoubleClickMessage (const juce::File& file);
    int getNumSelectedFiles() const;
    juce::File getSelectedFile (int index) const;
    void deselectAllFiles();
    void scrollToTop();
    void setSelectedFile (const juce::File&);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The rename path: nothing offers it, so these only keep the label listener complete.
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void finished (std::shared_ptr<FerrinTask>) override;
    void lastSelectedFileChanged (const SelectedFileInfo&) override;

    // The context menu for the current selection, as it would be shown.
    juce::PopupMenu makeContextMenu();
    void performMenuItem (int itemId);
    // At the mouse unless told where.
    void showContextMenu (const juce::PopupMenu::Options& options = {});
    void showContextMenuByKey();

    // Whether the file opens as audio with more than one channel and its format could write such a
    // file; the file itself is only read.
    bool isMultichannelAudioFile (const juce::File& file);

    // The row count of the last content update (the list box selects only rows below it).
    int getShownRowCount() const { return shownRowCount; }

    bool holdsSelection = false;

    // Opens a folder in the desktop's file manager; tests put a recorder here.
    std::function<bool (const juce::File& folder)> openFolder;
    // Tells the user why a selected entry was refused; tests put a recorder here.
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

private:
    juce::String cellAudioText (const juce::File& file, int columnId);
    // Selects the file COLUMN asks for once the listing holds it, and clears the request.
    void selectRequestedFile();

    FolderListing& listing;
    juce::ListenerList<juce::FileBrowserListener> browserListeners;
    bool refusingSelection = false;
    ComputerExplorerIfc* explorer;
    const int selectionId;
    juce::File lastDirectory;
    int shownRowCount = 0;
    juce::AudioFormatManager formatManager;
    juce::ValueTree audioPreview;
    FerrinApiIfc& ferrinApi;
    juce::ValueTree column;
    LastSelectedFile& lastSelectedFile;
    TaskSubscriptions joinedTasks { *this };
    // A double click right of the last column opens the row as well.
    DoubleClickBesideColumns doubleClicks { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComputerFileListComponent)
};
