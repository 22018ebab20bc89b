#pragma once

// Answers the restore job's import dialog for the user. Message thread (the test's main thread).
//
//     auto* dialog = waitForImportDialog();                  // pumps until the job shows it
//     dialog->accept ({ { "/samples/kick", "Samples/samples/kick.wav", 96064 } });
//     dialog->cancelButton.triggerClick();                   // "Cancel"
//     findImportDialogWindow()->closeButtonPressed();        // the window's close button
//     dialog->applyToAllButton.triggerClick();               // then "OK": later restores ask nothing

#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/backup_samples_selector.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
// The visible import dialog's content and window, or null.
ImportProjectsWithSamplesComponent* findImportDialog();
juce::DialogWindow* findImportDialogWindow();
// Pumps the message loop until an import dialog is visible; null when none came in time.
ImportProjectsWithSamplesComponent* waitForImportDialog (int timeoutMs = hangBoundMs);
// Import dialog windows that exist, shown or not.
int importDialogWindowCount();
} // namespace ferrin::testing
