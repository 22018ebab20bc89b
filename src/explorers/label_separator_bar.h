#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/ferrin_api_ifc.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/column_separator_bar.h"
#include "ui/widgets/labeled_on_off_button.h"

// The "Ferrins" bar above the job queue: its label at the left, "Auto-Scroll", "Clear all" and
// "Clear finished" at the right, and the drag bar between the page area and the queue. The toggle
// mirrors KEEPINVIEW "value", which the queue's "Keep active ferrin in view" item writes too.
// Message thread only.
class LabelSeparatorBar : public ColumnSeparatorBar,
                          public juce::Button::Listener,
                          public juce::ValueTree::Listener
{
public:
    LabelSeparatorBar (juce::StretchableLayoutManager* layout, int itemIndex, bool isVertical, FerrinApiIfc& api,
                       juce::ValueTree keepInView);
    ~LabelSeparatorBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::String labelText;

    ActionButton& getClearAllButton() noexcept { return clearAll; }
    ActionButton& getClearFinishedButton() noexcept { return clearFinished; }
    LabeledOnOffButton& getAutoScrollButton() noexcept { return autoScroll; }

    static constexpr int controlHeight = 22;

private:
    ActionButton clearAll { "Clear all" };
    ActionButton clearFinished { "Clear finished" };
    LabeledOnOffButton autoScroll { "Auto-Scroll" };
    FerrinApiIfc& api;
    juce::ValueTree keepInView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelSeparatorBar)
};
