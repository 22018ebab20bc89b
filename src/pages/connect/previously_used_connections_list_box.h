#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rows of the remembered devices that are available now: as many rows as there are entries
// with an available pair, which the store sorts to the front of PREVIOUS. Its own model.
class PreviouslyUsedConnectionsListBox : public juce::ListBox,
                                         public juce::ListBoxModel
{
public:
    PreviouslyUsedConnectionsListBox (juce::ValueTree previous, juce::ValueTree devices);
    ~PreviouslyUsedConnectionsListBox() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    // A keyboard user connects as a click does: Return or space on the list connects the row the
    // arrow keys chose (the first row before they chose one).
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::ValueTree previous;
    juce::ValueTree devices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviouslyUsedConnectionsListBox)
};
