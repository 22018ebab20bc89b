#include "explorers/new_folder_dialog.h"

std::unique_ptr<FileNameComponent> makeNewFolderNameDialog()
{
    return std::make_unique<FileNameComponent> (juce::String(), "New folder name");
}
