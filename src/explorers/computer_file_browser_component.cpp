/*
 * Shows one folder of the computer and lets the user move through it, select, copy, paste, create
 * and delete. Folder changes made through the path box, the go-up button, a double-click, the name
 * box or the column's stored path all end in setRoot, which points the listing at the folder and
 * writes the path back to the column. The listing scans on its own thread and calls back into
 * isFileSuitable, so the filter pointer is shared between two threads under filterLock. Table
 * selections flow through selectionChanged into chosenFiles, the shared selection and the name
 * box; Ctrl+C and the Return key later read chosenFiles. Finished jobs and column changes request
 * a rescan through triggerUpdate, which arrives in refresh by way of handleAsyncUpdate.
 */
#include "explorers/computer_file_browser_component.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/chosen_names_text.h"
#include "explorers/clipboard_file_list.h"
#include "explorers/new_folder_dialog.h"
#include "state/identifiers.h"
#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"

namespace
{
constexpr juce::uint32 buttonBackground = 0xff1e1e1e;
// Compared in finished with the number of listed entries: 100 entries still count as small, 101 do
// not.
constexpr int maxEntriesForImmediateRefresh = 100;

// The caller still has to add the button to the component and listen to it. Both background
// colours are the same, so only the glyph colours, which setHue supplies, can differ between the
// normal and the on state.
std::unique_ptr<FontButton> makeButton (juce::juce_wchar glyph, const juce::String& tooltip)
{
    auto button = std::make_unique<FontButton> (juce::String::charToString (glyph), [] (float h) { return getIconFontAwesome (h); });
    button->setTooltip (tooltip);
    button->setColour (FontButton::backgroundColourId, juce::Colour (buttonBackground));
    button->setColour (FontButton::backgroundOnColourId, juce::Colour (buttonBackground));
    return button;
}
} // namespace

// The filter and the preview stay the caller's: they are kept as plain pointers, may be null and
// are not deleted here. The api, the selection and the trees are used until destruction, so the
// api object must outlive the browser, whose destructor still calls removeListener on it. The
// start folder is the given folder, the parent of the given file, or the working directory if the
// path is neither.
ComputerFileBrowserComponent::ComputerFileBrowserComponent (int flagsToUse, const juce::File& initialFileOrDirectory,
                                                            const juce::WildcardFileFilter* filter, juce::FilePreviewComponent* preview,
                                                            const juce::String& nameOfComponent, int selectionIdToUse,
                                                            juce::ValueTree columnNode, juce::ValueTree audioPreviewNode,
                                                            FerrinApiIfc& api, juce::ValueTree exploreNode, LastSelectedFile& selection,
                                                            int cappedIntervalMs)
    : juce::FileFilter ({}),
      AsyncUpdaterWithCappedFrequency (cappedIntervalMs),
      fileFilter (filter),
      flags (flagsToUse),
      previewComp (preview),
      column (std::move (columnNode)),
      audioPreview (std::move (audioPreviewNode)),
      explore (std::move (exploreNode)),
      ferrinApi (api),
      lastSelectedFile (selection),
      selectionId (selectionIdToUse)
{
    setName ("ComputerFileBrowserComponent:" + nameOfComponent);

    juce::String initialName;
    if (initialFileOrDirectory.isDirectory())
    {
        currentRoot = initialFileOrDirectory;
    }
    else if (initialFileOrDirectory.existsAsFile())
    {
        chosenFiles.assign ({ initialFileOrDirectory });
        currentRoot = initialFileOrDirectory.getParentDirectory();
        initialName = initialFileOrDirectory.getFileName();
    }
    else
    {
        currentRoot = juce::File::getCurrentWorkingDirectory();
    }

    // The browser passes itself as the listing's filter, so a scan asks isFileSuitable and
    // isDirectorySuitable here. The table holds a reference to the listing, which is why the
    // listing is made first and released last.
    fileList = std::make_unique<FolderListing> (this, thread);
    fileListComponent = std::make_unique<ComputerFileListComponent> (*fileList, this, selectionId, audioPreview, ferrinApi, column,
                                                                     lastSelectedFile);
    addAndMakeVisible (*fileListComponent);
    fileListComponent->addListener (this);
    fileListComponent->addChangeListener (this);

    addAndMakeVisible (currentPathBox);
    currentPathBox.setEditableText (true);
    juce::StringArray rootNames;
    getRoots (rootNames, rootPaths);
    currentPathBox.clear();
    // Item ids are the root's index plus one, because id 0 stands for no selection in a combo box.
    // "Desktop" has index 2 and gets id 3; comboBoxChanged subtracts one again to find
    // rootPaths[2].
    for (int i = 0; i < rootNames.size(); ++i)
    {
        if (rootNames[i].isEmpty())
            currentPathBox.addSeparator();
        else
            currentPathBox.addItem (rootNames[i], i + 1);
    }
    currentPathBox.addListener (this);

    addAndMakeVisible (filenameBox);
    filenameBox.setMultiLine (false);
    filenameBox.setSelectAllWhenFocused (true);
    filenameBox.setText (initialName, false);
    // Either flag is enough to block typing: with several items selected the box holds a list of
    // names, not one editable name. columnFlags contains both.
    filenameBox.setReadOnly ((flags & (juce::FileBrowserComponent::filenameBoxIsReadOnly | juce::FileBrowserComponent::canSelectMultipleItems))
                             != 0);
    filenameBox.addListener (this);
    fileLabel.setJustificationType (juce::Justification::centredLeft);
    fileLabel.setName ("f");
    fileLabel.attachToComponent (&filenameBox, true);

    goUpButton = makeButton (IconGlyphs::arrowUp, "Go up to parent directory");
    createFolderButton = makeButton (IconGlyphs::plusSquare, "Create a folder");
    refreshButton = makeButton (IconGlyphs::refresh, "Refresh file list");
    for (auto* button : { goUpButton.get(), createFolderButton.get(), refreshButton.get() })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    if (previewComp != nullptr)
        addAndMakeVisible (previewComp);

    // The root equals currentRoot here, so setRoot skips the scroll, the deselection and the
    // listener call but still fills the listing, the path box and the stored path. It runs before
    // column.addListener, so this first write does not come back as a property change.
    setRoot (currentRoot);

    addChildComponent (dropOverlay);
    column.addListener (this);
    thread.startThread();
    startTimer (2000);
    explore.addListener (this);
    // A tree listener hears only of later changes, so the columns have to be matched to the
    // current data source once by hand.
    applyDataSource();
    ferrinApi.addListener (this);
}

// The order matters. First every source of callbacks is cut off, including a pending update that
// would call refresh on a listing already gone. Then the table goes before the listing it refers
// to, and the listing before the thread that scans it. The thread gets up to 10 seconds to end.
ComputerFileBrowserComponent::~ComputerFileBrowserComponent()
{
    // A task may outlive the browser: it must not call back into freed memory.
    joinedTasks.leaveAll();
    ferrinApi.removeListener (this);
    explore.removeListener (this);
    column.removeListener (this);
    stopTimer();
    cancelPendingUpdate();
    fileListComponent.reset();
    fileList.reset();
    thread.stopThread (10000);
}

// JUCE's listener list links a stack iterator into the list for the length of a call; GCC takes that for
// a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void ComputerFileBrowserComponent::callBrowserListeners (const std::function<void (juce::FileBrowserListener&)>& call)
{
    browserListeners.call (call);
}
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Appends to two parallel arrays: a name and its path must keep the same index, since the path
// box's item ids are derived from it. Neither array is cleared first.
void ComputerFileBrowserComponent::getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths)
{
    // The framework browser offers these on Linux; its own getDefaultRoots is protected.
    rootPaths.add ("/");
    rootNames.add ("/");
    rootPaths.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
    rootNames.add ("Home folder");
    rootPaths.add (juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName());
    rootNames.add ("Desktop");
}

void ComputerFileBrowserComponent::setFileFilter (const juce::WildcardFileFilter* newFilter)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    {
        // The write lock waits for a running isFileSuitable call to end, so after this block no
        // scan still uses the old filter and its owner can dispose of it. The lock is released
        // before the rescan, whose filter calls need it for reading.
        const juce::ScopedWriteLock lock (filterLock);
        fileFilter = newFilter;
    }
    // Rows may disappear or move under the new filter, so the old selection is dropped before the
    // rescan.
    fileListComponent->deselectAllFiles();
    fileList->refresh();
}

void ComputerFileBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (0x2000100));
}

void ComputerFileBrowserComponent::resized()
{
    // lookAndFeelChanged also leads here, so a call can come while there is no table to lay out.
    if (fileListComponent == nullptr)
        return;

    const int w = getWidth();
    int h = getHeight();
    // The preview takes the bottom 120 pixels, and the list ends 176 above the bottom to leave
    // room for the name box between them. At a height of 600 the table spans 37 to 424, the name
    // box 428 to 457 and the preview 480 to 600. Without a preview the table reaches 600 and the
    // name box would start at 604.
    if (previewComp != nullptr)
    {
        previewComp->setBounds (2, h - 120, w - 4, 120);
        h -= 176;
    }

    currentPathBox.setBounds (2, 4, w - 88, 29);
    goUpButton->setBounds (w - 78, 7, 22, 22);
    createFolderButton->setBounds (w - 53, 7, 22, 22);
    refreshButton->setBounds (w - 26, 7, 22, 22);

    const juce::Rectangle<int> tableArea (2, 37, w - 4, h - 37);
    dropOverlay.setBounds (tableArea);
    fileListComponent->setBounds (tableArea);
    filenameBox.setBounds (32, tableArea.getBottom() + 4, w - 34, 29);
    // Below the list the name box lies outside the browser: hidden then, or Tab would reach it unseen.
    filenameBox.setVisible (getLocalBounds().intersects (filenameBox.getBounds()));
}

// Also serves to reload the folder already shown: scrolling, deselecting and telling the listeners
// happen only if the folder really changes, while the listing, the stored path and the go-up
// button are brought up to date each time.
void ComputerFileBrowserComponent::setRoot (const juce::File& newRoot)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    bool tellListeners = false;
    if (currentRoot != newRoot)
    {
        fileListComponent->scrollToTop();
        fileListComponent->deselectAllRows();
        tellListeners = true;
    }

    currentRoot = newRoot;
    // Must come before the computercwd write below. That write calls valueTreePropertyChanged at
    // once, which compares the new path with the listing's folder; if the listing still had the
    // old one, setRoot would be entered again.
    fileList->setDirectory (currentRoot, true, true);

    auto text = currentRoot.getFullPathName();
    if (text.isEmpty())
        text = juce::File::getSeparatorString();
    column.setProperty (IDs::computercwd, text, nullptr);
    // Sent without notification, or comboBoxChanged would take the text for a user's choice and
    // call setRoot again.
    currentPathBox.setText (text, juce::dontSendNotification);

    // The parent of the top folder is that folder itself, hence the second test: at "/" the button
    // is disabled.
    const auto parent = currentRoot.getParentDirectory();
    goUpButton->setEnabled (parent.isDirectory() && parent != currentRoot);

    if (tellListeners)
        callBrowserListeners ([this] (juce::FileBrowserListener& l) { l.browserRootChanged (currentRoot); });
}

// Accepts a root from the list or a typed path. The list is tried first, because an entry such as
// "Home folder" is a label, not a path. Quotes around a pasted path are removed; empty or relative
// text is ignored.
void ComputerFileBrowserComponent::comboBoxChanged (juce::CustomComboBox*)
{
    auto text = currentPathBox.getText().trim().unquoted();
    if (text.isEmpty())
        return;

    // With no item selected the id is 0 and the index -1, which fails the range test and leaves
    // the typed text to decide.
    const auto index = currentPathBox.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (index, rootPaths.size()) && rootPaths[index].isNotEmpty())
    {
        setRoot (juce::File (rootPaths[index]));
        return;
    }

    if (! juce::File::isAbsolutePath (text))
        return;
    // Climbs to the nearest folder that exists. If /data/a exists but /data/a/b does not, typing
    // /data/a/b/c.wav opens /data/a; the path of an existing file opens its folder. The climb ends
    // at the top, where the parent equals the folder.
    for (auto folder = juce::File (text);;)
    {
        if (folder.isDirectory())
        {
            setRoot (folder);
            return;
        }
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return;
        folder = parent;
    }
}

void ComputerFileBrowserComponent::selectionChanged()
{
    // What each row is comes from the listing, which follows the folder's changes, rather than from
    // the disk again; nothing is allocated for a row: a select-all of 50,000 files asked the disk
    // three times a row and then made a path a row, a second and then 100 ms.
    const auto listed = fileList->getDirectory();
    // Names are shown relative to the root. If the listing's folder is the root, the bare file
    // name already is that relative path and no File has to be made.
    const bool listsRoot = listed == currentRoot;
    const auto shownName = [&] (const juce::String& name) {
        return listsRoot ? name : ChosenFiles::fileIn (listed, name).getRelativePathFrom (currentRoot);
    };
    // Held for the whole visit, so one filter judges all the rows.
    const juce::ScopedReadLock filterRead (filterLock);
    const bool takesFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    auto& table = *fileListComponent;
    std::vector<juce::String> accepted;
    accepted.reserve (static_cast<size_t> (table.getNumSelectedRows()));
    ChosenNamesText names;
    // Folders pass whatever the filter says. Files need the canSelectFiles flag and, if a filter
    // is set, its approval.
    fileList->visitRows (table.getSelectedRows(), [&] (int, const FolderListing::FileInfo& info) {
        // The explore page's filters are wildcards, which look at the name alone: the name is its
        // file here, without a path made for it.
        if (! info.isRepresentable()
            || ! (info.isDirectory
                  || (takesFiles && (fileFilter == nullptr || fileFilter->isFileSuitable (juce::File::createFileWithoutCheckingPath (info.filename))))))
            return;
        // Once the text takes no more names, further rows are passed on without building their
        // shown name, which keeps a huge selection cheap. They still go into accepted, so
        // chosenFiles holds the full selection.
        if (names.takesNames())
            names.add (shownName (info.filename));
        else
            names.addUnshown();
        accepted.push_back (info.filename);
    });

    // If no row was accepted, chosenFiles, the shared selection and the name box keep what they
    // had; the listeners below are told in either case.
    if (! accepted.empty())
    {
        // Taken before accepted is moved into chosenFiles, after which its last element can no
        // longer be read.
        const auto lastName = shownName (accepted.back());
        chosenFiles.assign (listed, std::move (accepted));
        // Published once for the whole selection, with its last item: a select-all of a large folder
        // would otherwise have every listener (the preview opens what it is given) act on each file.
        lastSelectedFile.setSelectedFile ({ "L", lastName, currentRoot.getFullPathName(), selectionId, names.size() });
        filenameBox.setText (names.getText(), false);
    }

    callBrowserListeners ([] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

void ComputerFileBrowserComponent::fileClicked (const juce::File& file, const juce::MouseEvent& event)
{
    callBrowserListeners ([&] (juce::FileBrowserListener& l) { l.fileClicked (file, event); });
}

// A folder is entered here; a file is only reported, and opening it is up to the listeners. The
// name box is cleared on entering a folder if folders can be selected, since it may still name the
// one just entered, unless doNotClearFileNameOnRootChange is set.
void ComputerFileBrowserComponent::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
    {
        setRoot (file);
        if ((flags & juce::FileBrowserComponent::canSelectDirectories) != 0
            && (flags & juce::FileBrowserComponent::doNotClearFileNameOnRootChange) == 0)
            filenameBox.setText ({}, false);
    }
    else
    {
        callBrowserListeners ([&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
    }
}

void ComputerFileBrowserComponent::textEditorTextChanged (juce::TextEditor&)
{
    callBrowserListeners ([] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

// Text with a separator is read as a path, relative to the current root or absolute. For
// "sub/a.wav" the browser moves to sub, chooses a.wav and shortens the box to the bare name; a
// path that does not exist changes nothing.
void ComputerFileBrowserComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    const auto text = filenameBox.getText();
    if (text.containsChar (juce::File::getSeparatorChar()))
    {
        const auto file = currentRoot.getChildFile (text);
        if (file.isDirectory())
        {
            setRoot (file);
            chosenFiles.assign (juce::Array<juce::File>());
        }
        else if (file.existsAsFile())
        {
            setRoot (file.getParentDirectory());
            chosenFiles.assign ({ file });
            filenameBox.setText (file.getFileName(), false);
        }
        return;
    }
    // Without a separator, Return acts like a double-click on the first chosen file. The text
    // matters only for being empty or not: empty text, or no chosen file, falls back to the
    // current root, which reloads it.
    fileDoubleClicked (text.isEmpty() || chosenFiles.isEmpty() ? currentRoot : chosenFiles.getFirst());
}

// Outside save mode the box mirrors the table, so leaving it puts the names of the selected rows
// back over edited text. In save mode the typed name is the user's input and stays.
void ComputerFileBrowserComponent::textEditorFocusLost (juce::TextEditor&)
{
    if ((flags & juce::FileBrowserComponent::saveMode) == 0)
        selectionChanged();
}

void ComputerFileBrowserComponent::buttonClicked (juce::Button* button)
{
    if (button == goUpButton.get())
        goUp();
    else if (button == createFolderButton.get())
        createFolder();
    else if (button == refreshButton.get())
        refresh();
}

// Called from the scan thread, hence the lock. Without canSelectFiles no file is listed and only
// folders remain; a null filter lets every file through.
bool ComputerFileBrowserComponent::isFileSuitable (const juce::File& file) const
{
    if ((flags & juce::FileBrowserComponent::canSelectFiles) == 0)
        return false;
    const juce::ScopedReadLock lock (filterLock);
    return fileFilter == nullptr || fileFilter->isFileSuitable (file);
}

// Returning true marks the key as used. Without Ctrl, or with another letter, the key goes on to
// other handlers.
bool ComputerFileBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    if (! key.getModifiers().isCtrlDown())
        return false;

    // With Ctrl held, the text character may be a control code below the space, such as 3 for
    // Ctrl+C. The key code is used then, and lower-casing makes "C" and "c" the same.
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter() >= ' ' ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode());
    if (c == 'c')
    {
        juce::StringArray paths;
        for (const auto& file : chosenFiles.getFiles())
            paths.add (file.getFullPathName());
        if (! copyFilesToClipboard (paths))
            ferrin::log::error ("Couldn't copy {} files to the clipboard", paths.size());
        return true;
    }
    if (c == 'h')
    {
        fileList->setIgnoresHiddenFiles (! fileList->ignoresHiddenFiles());
        refresh();
        return true;
    }
    if (c == 'v')
    {
        pasteFiles (getFilesFromClipboard());
        return true;
    }
    return false;
}

void ComputerFileBrowserComponent::pasteFiles (const juce::StringArray& paths)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto shared = std::make_shared<const juce::StringArray> (paths);
    // The work runs in slices and can go on after this returns. The shared list therefore lives as
    // long as the callback does, and the folder is copied now, so moving to another folder during
    // a long paste does not redirect the remaining copies.
    requests.run ((size_t) shared->size(), [api = &ferrinApi, shared, folder = currentRoot] (size_t i) {
        const auto& path = shared->getReference ((int) i);
        if (! juce::File::isAbsolutePath (path))
            return;
        // Another program wrote the list: a name of "." or ".." would aim the copy at a parent folder.
        const auto name = juce::File (path).getFileName();
        if (name.isEmpty() || name == "." || name == "..")
            return;
        const auto destination = folder.getChildFile (name);
        api->copyFromMachine (Locurl::fromString (path), Locurl::fromString (destination.getFullPathName()));
    });
}

// Gives the folder of the listing rather than currentRoot; setRoot and valueTreePropertyChanged
// rely on this to tell a new path from one already being listed.
juce::String ComputerFileBrowserComponent::getCurrentPath()
{
    return fileList->getDirectory().getFullPathName();
}

void ComputerFileBrowserComponent::goUp()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    setRoot (currentRoot.getParentDirectory());
}

// Rescans the same folder. Only requests made through here are counted: the listing refresh in
// setFileFilter and the folder changes in setRoot leave refreshCount alone.
void ComputerFileBrowserComponent::refresh()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    ++refreshCount;
    fileList->refresh();
}

bool ComputerFileBrowserComponent::containsFile (const juce::File& file)
{
    return fileList->contains (file);
}

void ComputerFileBrowserComponent::createFolder()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const ModalPrompts::NameRequest request { "Create new folder", "New folder name", {} };
    // The dialog runs inside askName, so the lambda may capture the local request by reference. No
    // value means that no name was given, and nothing is created.
    const auto name = ModalPrompts::askName (request, [this, &request] { return runNewFolderNameDialog (*this, request.title); });
    if (! name.has_value())
        return;

    juce::File (currentRoot.getFullPathName() + "/" + *name).createDirectory();
    refresh();
}

void ComputerFileBrowserComponent::deleteSelectedFiles()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const int n = fileListComponent->getNumSelectedFiles();
    if (n == 0)
        return;

    // The files are collected before the question and the deselection, because the table can no
    // longer name them once its selection is cleared.
    juce::Array<juce::File> files;
    bool anyFolder = false;
    for (int i = 0; i < n; ++i)
    {
        files.add (fileListComponent->getSelectedFile (i));
        anyFolder = anyFolder || files.getLast().isDirectory();
    }

    // One folder in the selection decides the wording: two files and a folder get the directory
    // warning, three files the plural, one file the singular.
    const auto message = anyFolder ? "Are you sure you want to delete this directory and all files contained in it?"
        : n > 1                    ? "Are you sure you want to delete these files?"
                                   : "Are you sure you want to delete this file?";
    ModalPrompts::Question question { juce::MessageBoxIconType::NoIcon, "Remove files?", message, { "OK", "Cancel" } };
    // Any answer but 1 leaves the files and the selection untouched.
    if (ModalPrompts::ask (question) != 1)
        return;

    // The selection, the audio preview and the preview component are told to let go first, so that
    // none of them is left showing a file that is about to vanish.
    fileListComponent->deselectAllFiles();
    audioPreview.setProperty (IDs::aborted, true, nullptr);
    if (previewComp != nullptr)
        previewComp->selectedFileChanged (juce::File());

    for (const auto& file : files)
    {
        // isDirectory is also true for a link to a folder. Such a link is removed as a single
        // file, so the folder it points to keeps its contents; passing false likewise keeps the
        // recursion from following links further down.
        if (file.isDirectory() && ! file.isSymbolicLink())
            file.deleteRecursively (false);
        else
            file.deleteFile();
    }
    refresh();
}

void ComputerFileBrowserComponent::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Jobs that write elsewhere cannot add files to a folder shown here. Joined tasks report back
    // through finished until the destructor leaves them.
    if (task->destination.location != LocurlLocation::computer)
        return;
    joinedTasks.join (task);
}

void ComputerFileBrowserComponent::finished (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A removal changes the folder of its source, every other kind that of its destination. A path
    // that gives no computer file is ignored.
    const auto& place = task->type == FerrinTaskType::remove ? task->source : task->destination;
    const auto path = computerFileFromPath (place.toString());
    if (path == juce::File())
        return;

    // Backups and samples name the folder itself; every other kind names a file in it.
    const bool namesFolder = task->type == FerrinTaskType::backup || task->type == FerrinTaskType::sample;
    if (! namesFolder && path.getFileName().isEmpty())
        return;
    const auto folder = namesFolder ? path : path.getParentDirectory();

    // Only the shown folder itself counts. With /data shown, a job that wrote /data/x.wav causes a
    // rescan, one that wrote /data/sub/x.wav does not.
    if (folder == fileList->getDirectory())
        triggerUpdate (fileList->getNumFiles() > maxEntriesForImmediateRefresh);
}

void ComputerFileBrowserComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A tree's listener also hears of changes in its child nodes, so the node is compared as well
    // as the property.
    if (tree == column && property == IDs::computercwd)
    {
        const auto text = tree[property].toString();
        // Skips empty and relative text, and the echo of setRoot's own write, whose path the
        // listing already has. A path set from outside moves the browser there.
        if (text.isNotEmpty() && text != getCurrentPath() && juce::File::isAbsolutePath (text))
            setRoot (juce::File (text));
        triggerUpdate (true);
    }
    else if (tree == explore && property == IDs::dataSource)
    {
        applyDataSource();
    }
}

void ComputerFileBrowserComponent::applyDataSource()
{
    // A missing property reads as 0, which hides the three audio columns; they show only for the
    // values 1 and 6.
    const int source = explore[IDs::dataSource];
    const bool audioColumns = source == 1 || source == 6;
    auto& header = fileListComponent->getHeader();
    for (auto id : { ComputerFileListComponent::channelsColumn, ComputerFileListComponent::bitDepthColumn,
                     ComputerFileListComponent::sampleRateColumn })
        header.setColumnVisible (id, audioColumns);
}

void ComputerFileBrowserComponent::setHue (int newHue)
{
    // The path box and the table are HasHue children: the base hands the hue on to them.
    HasHue::setHue (newHue);

    const auto& palette = huePaletteFor (*this, newHue);
    const auto bright = juce::Colour (palette.bright);
    const auto dark = juce::Colour (palette.dark);
    for (auto* button : { goUpButton.get(), createFolderButton.get(), refreshButton.get() })
    {
        button->setColour (FontButton::glyphColourId, bright);
        button->setColour (FontButton::glyphOnColourId, dark);
    }
    // The table is no FontButton; the button's id serves here merely as a key under which the
    // glyph colour is stored.
    fileListComponent->setColour (FontButton::glyphColourId, bright);
    fileListComponent->setColour (juce::DirectoryContentsDisplayComponent::textColourId, bright);
    for (auto* bar : { &fileListComponent->getVerticalScrollBar(), &fileListComponent->getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::thumbColourId, bright);
        bar->setColour (juce::ScrollBar::backgroundColourId, dark);
    }
}
