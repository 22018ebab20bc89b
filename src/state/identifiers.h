#pragma once

#include <juce_core/juce_core.h>

// Each constant bears its own text, so the name in code and the name in the tree and in saved
// settings cannot drift apart.
#define FERRIN_DECLARE_ID(name) inline const juce::Identifier name { #name };

// Node types and property names of the application's state tree and of the stand-alone trees
// (keep-in-view flag, drag descriptions, previous connections) that share its vocabulary.
namespace IDs
{
// Node types.
FERRIN_DECLARE_ID (TREE)
FERRIN_DECLARE_ID (DEVICES)
FERRIN_DECLARE_ID (DEVICE)
FERRIN_DECLARE_ID (COLUMNS)
FERRIN_DECLARE_ID (COLUMN)
FERRIN_DECLARE_ID (SELECTION)
FERRIN_DECLARE_ID (AUDIOPREVIEW)
FERRIN_DECLARE_ID (CURRENTPAGE)
FERRIN_DECLARE_ID (APPLICATIONSTATUS)
FERRIN_DECLARE_ID (LEGACYSYX)
FERRIN_DECLARE_ID (MAINVIEW)
FERRIN_DECLARE_ID (EXPLORE)
FERRIN_DECLARE_ID (KEEPINVIEW)
FERRIN_DECLARE_ID (FILELIST)
FERRIN_DECLARE_ID (META)
FERRIN_DECLARE_ID (FILE)
FERRIN_DECLARE_ID (PAIR)

// DEVICE properties. Per-method support flags are named by method_names.h.
FERRIN_DECLARE_ID (name)
FERRIN_DECLARE_ID (productType)
FERRIN_DECLARE_ID (transportProtocol)
FERRIN_DECLARE_ID (connected)
FERRIN_DECLARE_ID (deviceIndex)
FERRIN_DECLARE_ID (osVersion)
FERRIN_DECLARE_ID (midiInputName)
FERRIN_DECLARE_ID (midiOutputName)
FERRIN_DECLARE_ID (guid)
FERRIN_DECLARE_ID (midiInputIdentifier)
FERRIN_DECLARE_ID (midiOutputIdentifier)
FERRIN_DECLARE_ID (hostUrl)
FERRIN_DECLARE_ID (hostPort)
FERRIN_DECLARE_ID (deviceUID)
FERRIN_DECLARE_ID (storageTotalBytes)
FERRIN_DECLARE_ID (storageFreeBytes)
FERRIN_DECLARE_ID (tryConnect)
FERRIN_DECLARE_ID (errorMessage)
FERRIN_DECLARE_ID (osFile)

// Explorer properties ("COLUMN" and "EXPLORE"; "targetMachine" and "cwd" also on "META").
FERRIN_DECLARE_ID (targetMachine)
FERRIN_DECLARE_ID (cwd)
FERRIN_DECLARE_ID (computercwd)
FERRIN_DECLARE_ID (dataSource)
FERRIN_DECLARE_ID (dataSourceFromDoubleClick)
FERRIN_DECLARE_ID (doubleClickedFilePath)
FERRIN_DECLARE_ID (computerSideSelectAfterRefresh)
FERRIN_DECLARE_ID (selectAfterRefresh)
FERRIN_DECLARE_ID (uuid)

// Page and status properties.
FERRIN_DECLARE_ID (page)
FERRIN_DECLARE_ID (previousPage)
FERRIN_DECLARE_ID (showDrop)
FERRIN_DECLARE_ID (showExplore)
FERRIN_DECLARE_ID (wasSuspended)
FERRIN_DECLARE_ID (wasSuspendedAndResumed)
FERRIN_DECLARE_ID (aborted)
FERRIN_DECLARE_ID (osPath)
FERRIN_DECLARE_ID (value)

// Drag description ("FILE") and previous-connection ("PAIR") properties.
FERRIN_DECLARE_ID (machine)
FERRIN_DECLARE_ID (location)
FERRIN_DECLARE_ID (size)
FERRIN_DECLARE_ID (hash)
FERRIN_DECLARE_ID (isdir)
FERRIN_DECLARE_ID (path)
FERRIN_DECLARE_ID (DeviceAvailable)

// Declared for the vocabulary's completeness; nothing creates or sets them.
FERRIN_DECLARE_ID (EDIT)
FERRIN_DECLARE_ID (DROPAREA)
FERRIN_DECLARE_ID (BACKUPPAGE)
FERRIN_DECLARE_ID (PROJECTS)
FERRIN_DECLARE_ID (TASKS)
FERRIN_DECLARE_ID (TASK)
FERRIN_DECLARE_ID (showBackup)
FERRIN_DECLARE_ID (showProjects)
FERRIN_DECLARE_ID (showLegacyOSUpgrade)
FERRIN_DECLARE_ID (showOSUpgrade)
FERRIN_DECLARE_ID (source)
FERRIN_DECLARE_ID (columnId)
FERRIN_DECLARE_ID (ActivateNotification)
FERRIN_DECLARE_ID (UpdateNotification)
FERRIN_DECLARE_ID (DeactivateNotification)
FERRIN_DECLARE_ID (PluginSettings)
FERRIN_DECLARE_ID (AutoSelectDeviceEnabled)
FERRIN_DECLARE_ID (SelectedDeviceUID)
FERRIN_DECLARE_ID (SelectedDeviceName)
FERRIN_DECLARE_ID (UIScale)
FERRIN_DECLARE_ID (ShowKeyboard)
FERRIN_DECLARE_ID (OutputBusRouting)
} // namespace IDs
