/*
 * Finds import dialogs by walking JUCE's top-level windows and checking the type of both window
 * and content. The finders want a visible window, the count includes hidden ones, and the wait
 * pumps messages until a finder succeeds or time runs out.
 */
#include "testing/import_dialog_driver.h"

#include "testing/message_pump.h"

namespace ferrin::testing
{
namespace
{
template <class Visit>
void forEachImportDialogWindow (Visit&& visit)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dynamic_cast<ImportProjectsWithSamplesComponent*> (window->getContentComponent()) != nullptr)
                visit (*window);
}
} // namespace

juce::DialogWindow* findImportDialogWindow()
{
    juce::DialogWindow* found = nullptr;
    forEachImportDialogWindow ([&] (juce::DialogWindow& window) {
        // The walk goes on after a match, so of two visible dialogs the later in JUCE's list is
        // returned.
        if (window.isVisible())
            found = &window;
    });
    return found;
}

ImportProjectsWithSamplesComponent* findImportDialog()
{
    auto* window = findImportDialogWindow();
    return window == nullptr ? nullptr : dynamic_cast<ImportProjectsWithSamplesComponent*> (window->getContentComponent());
}

ImportProjectsWithSamplesComponent* waitForImportDialog (int timeoutMs)
{
    pumpUntil ([] { return findImportDialog() != nullptr; }, timeoutMs);
    // Searching again yields the pointer itself, or null after a timeout.
    return findImportDialog();
}

int importDialogWindowCount()
{
    int count = 0;
    forEachImportDialogWindow ([&] (juce::DialogWindow&) { ++count; });
    return count;
}
} // namespace ferrin::testing
