/*
 * Sets up the state tree's top-level children, fills its device list from the ports present, and
 * turns an opened file into page and selection properties. The functions share nothing but the
 * tree. addStateTreeChildren comes first, once per tree, because the others work on children it
 * appends. Restoring a device comes before opening a file, since without one no family can match
 * and the file leads to page 0.
 */
#include "app/application_state.h"

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_link/midi_device_lists.h"
#include "explorers/data_source_from_file_name.h"
#include "jobs/file_kinds.h"
#include "state/identifiers.h"
#include "state/saved_settings.h"

// A ValueTree is a counted handle, so the by-value parameter still changes the caller's tree. A
// second call would append duplicates, while getChildWithName finds only the first of each type.
void addStateTreeChildren (juce::ValueTree tree, juce::UndoManager* undoManager)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    tree.appendChild (juce::ValueTree (IDs::DEVICES), undoManager);
    tree.appendChild (juce::ValueTree (IDs::COLUMNS), undoManager);
    tree.appendChild (juce::ValueTree (IDs::SELECTION), undoManager);
    tree.appendChild (juce::ValueTree (IDs::AUDIOPREVIEW), undoManager);
    tree.appendChild (juce::ValueTree (IDs::CURRENTPAGE, { { IDs::page, 0 } }), undoManager);
    tree.appendChild (juce::ValueTree (IDs::APPLICATIONSTATUS, { { IDs::wasSuspendedAndResumed, false } }), undoManager);
    tree.appendChild (juce::ValueTree (IDs::LEGACYSYX, { { IDs::osPath, juce::String() } }), undoManager);
}

void restoreMidiDevicesFromPorts (juce::ValueTree devices, const juce::PropertySet& settings)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    juce::StringArray inputs, outputs;
    for (const auto& info : norvane::juce_tools::getAvailableMidiDevices<juce::MidiInput>())
        inputs.add (info.identifier);
    for (const auto& info : norvane::juce_tools::getAvailableMidiDevices<juce::MidiOutput>())
        outputs.add (info.identifier);
    // A saved device with an empty identifier is never restored, whatever the ports are called.
    inputs.removeEmptyStrings();
    outputs.removeEmptyStrings();

    restoreSavedDevice (devices, settings, inputs, outputs);
}

void openFileInTree (juce::ValueTree tree, const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (path.isEmpty())
        return;

    // Launches hand over absolute paths; a relative one is taken against this process's working folder.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        return;

    const auto dataSource = dataSourceFromFileName (path);
    if (dataSource == 1)
    {
        ferrin::log::error ("Tried to open Ferrin with unsupported file format: {}", path);
        return;
    }

    // Stays false with no device, so two unknown families are never compared. Only the first
    // device counts, and one without a product type is looked up as 0.
    bool familyMatches = false;
    const auto device = tree.getChildWithName (IDs::DEVICES).getChild (0);
    if (device.isValid())
    {
        const int productType = device.getProperty (IDs::productType, 0);
        const auto extension = extensionWithDot (path).substring (1).toStdString();
        familyMatches = familyIdFromProductType (productType) == fileKindFromExtension (extension).familyId;
    }

    auto currentPage = tree.getChildWithName (IDs::CURRENTPAGE);
    if (! familyMatches)
    {
        // The null undo manager keeps this navigation out of the undo history.
        currentPage.setProperty (IDs::page, 0, nullptr);
        return;
    }

    currentPage.setProperty (IDs::page, 2, nullptr);
    // addStateTreeChildren does not append EXPLORE, so it may be absent; the column below is then
    // still updated.
    auto explore = tree.getChildWithName (IDs::EXPLORE);
    if (explore.isValid())
    {
        // Listeners run inside setProperty. With the data source set first, one reacting to the
        // path already reads the matching source.
        explore.setProperty (IDs::dataSourceFromDoubleClick, dataSource, nullptr);
        explore.setProperty (IDs::doubleClickedFilePath, file.getFullPathName(), nullptr);
    }
    auto firstColumn = tree.getChildWithName (IDs::COLUMNS).getChild (0);
    if (firstColumn.isValid())
    {
        // Set before the folder for the same reason: a listener that reacts to the folder change
        // finds the file to select. For /a/b.x the folder becomes /a.
        firstColumn.setProperty (IDs::computerSideSelectAfterRefresh, file.getFullPathName(), nullptr);
        firstColumn.setProperty (IDs::computercwd, file.getParentDirectory().getFullPathName(), nullptr);
    }
}
