#pragma once

#include "ui/panels/file_name_component.h"

#include <memory>

// The name-entry panel that both explorers show when the user creates a folder: empty, with the
// label "New folder name"; the caller shows it in its dialog and owns it.
std::unique_ptr<FileNameComponent> makeNewFolderNameDialog();
