#pragma once

#include <juce_core/juce_core.h>

// The latest item selected in any explorer table of the explore page.
struct SelectedFileInfo
{
    juce::String side; // "L" a computer file, "R" a device entry
    juce::String name; // computer: path relative to the shown folder; device: the entry name
    juce::String path; // computer: the shown folder's full path; device: the device folder
    int listId = -1;   // the table that made the selection
    int count = 1;     // how many items that table holds selected: this one was the last of them
};

// The explore page's shared selection: each table publishes its latest selected item here, so that
// only one table keeps a selection and the sample preview can load the selected computer file.
// Message thread only: listeners are called on the publishing thread.
class LastSelectedFile
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void lastSelectedFileChanged (const SelectedFileInfo& info) = 0;
    };

    // Stores the record and tells every listener, also when it equals the current one.
    void setSelectedFile (const SelectedFileInfo& info);

    void addListener (Listener* listener);
    // Listeners leave in their destructors; one may also leave while being called.
    void removeListener (Listener* listener);

    const SelectedFileInfo& getCurrent() const { return current; }

private:
    juce::ListenerList<Listener> listeners;
    SelectedFileInfo current;
};
