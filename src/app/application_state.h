#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The application object's work on the state tree, apart from the object so that tests can run it
// on a tree of their own. Message thread.

// Appends DEVICES, COLUMNS, SELECTION, AUDIOPREVIEW, CURRENTPAGE ("page" 0), APPLICATIONSTATUS
// ("wasSuspendedAndResumed" false) and LEGACYSYX ("osPath" empty) to TREE.
void addStateTreeChildren (juce::ValueTree tree, juce::UndoManager* undoManager);

// Restores the first saved device whose two ports are listed now by the installed port backend.
void restoreMidiDevicesFromPorts (juce::ValueTree devices, const juce::PropertySet& settings);

// Opens a computer file named on the command line: a preset, project or sound file of the connected
// device's family leads to the explore page with the file selected; any other file of those kinds to
// the first page; a file of another kind is only logged. A missing path or a folder changes nothing.
void openFileInTree (juce::ValueTree tree, const juce::String& path);
