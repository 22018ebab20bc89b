#include "explorers/last_selected_file.h"

#include "base/thread_checks.h"

void LastSelectedFile::setSelectedFile (const SelectedFileInfo& info)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    current = info;
    // A copy: a listener that publishes in turn must not change what the remaining listeners see.
    const auto published = current;
    listeners.call ([&published] (Listener& listener) { listener.lastSelectedFileChanged (published); });
}

void LastSelectedFile::addListener (Listener* listener) { listeners.add (listener); }

void LastSelectedFile::removeListener (Listener* listener) { listeners.remove (listener); }
