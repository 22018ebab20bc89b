#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's table tells its model of a double click on a row only when the click lies over one of
// the columns; on a wide window most of every row lies right of the last one. This passes such a
// double click on to the model as cellDoubleClicked with column id 0, so a row opens from wherever
// on it the user double-clicks. The table must outlive this object.
class DoubleClickBesideColumns : private juce::MouseListener
{
public:
    explicit DoubleClickBesideColumns (juce::TableListBox& tableToWatch);
    ~DoubleClickBesideColumns() override;

private:
    void mouseDoubleClick (const juce::MouseEvent&) override;

    juce::TableListBox& table;

    JUCE_DECLARE_NON_COPYABLE (DoubleClickBesideColumns)
};
