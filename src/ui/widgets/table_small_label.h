#pragma once

#include "ui/widgets/has_hue.h"
#include "ui/widgets/small_label.h"

// The cell component of the explorer tables: a SmallLabel with a hue, the table row it shows and
// an optional folder glyph in the hue's bright colour at its left. Clicks go through it to the
// row beneath; the table opens its editor on request, and the label's listeners hear when the
// editor opens and closes.
class TableSmallLabel : public SmallLabel,
                        public HasHue
{
public:
    TableSmallLabel();

    void paint (juce::Graphics&) override;

    // Shows a table row's entry: its row number, its text (listeners are not told) and, for a
    // folder, the folder glyph with room for it on the left; repaints when that room changes.
    void showEntry (int rowNumber, const juce::String& text, bool isFolder);

    // Where the folder glyph is drawn for a size: from x 5 to at most x 20, empty in a label
    // 5 pixels wide or less.
    static juce::Rectangle<int> folderIconArea (int width, int height);

    int row = -1;
    bool showFolderIcon = false;

    // Names are drawn on one line with their control characters visible (base/visible_name.h).
    juce::String textToDraw() const override;

protected:
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableSmallLabel)
};
