/*
 * Builds the folder-name panel and runs it in a blocking modal dialog, handing back the typed text
 * unchecked.
 */
#include "explorers/new_folder_dialog.h"

std::unique_ptr<FileNameComponent> makeNewFolderNameDialog()
{
    return std::make_unique<FileNameComponent> (juce::String(), "New folder name");
}

std::optional<juce::String> runNewFolderNameDialog (juce::Component& centreAround, const juce::String& title)
{
    auto content = makeNewFolderNameDialog();
    content->setLookAndFeel (&centreAround.getLookAndFeel());

    juce::DialogWindow::LaunchOptions options;
    // The unique_ptr keeps ownership, so the text can still be read after the window has gone.
    options.content.setNonOwned (content.get());
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xff7d928d);
    options.componentToCentreAround = &centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    const auto result = options.runModal();
    content->setLookAndFeel (nullptr);
    // Zero or less means dismissed; a confirmed empty name still comes back as an empty string,
    // not nullopt.
    if (result <= 0)
        return std::nullopt;
    return content->getEditor().getText();
}
