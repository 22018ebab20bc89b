#pragma once

#include "ui/panels/file_name_component.h"

#include <memory>
#include <optional>

// The name-entry panel that both explorers show when the user creates a folder: empty, with the
// label "New folder name"; the caller shows it in its dialog and owns it.
std::unique_ptr<FileNameComponent> makeNewFolderNameDialog();

// Shows that panel modally in a dialog centred on a component, in the component's look-and-feel:
// the typed text, or nothing when the dialog was cancelled or closed.
std::optional<juce::String> runNewFolderNameDialog (juce::Component& centreAround, const juce::String& title);
