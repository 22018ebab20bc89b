/*
 * Keeps the toggle and the keepInView node in step and passes the clear buttons on to the API. A
 * click on the toggle writes the node's value; a change of the node, whoever made it, comes back
 * through valueTreePropertyChanged and sets the toggle without a notification, so the round ends
 * there.
 */
#include "explorers/label_separator_bar.h"

#include "base/thread_checks.h"
#include "state/identifiers.h"
#include "ui/typeface_names.h"

namespace
{
const juce::Colour barColour (0xff2b2b2b);

// A control of `width` centred in the slice of up to `sliceWidth` pixels left of `right`; the
// slice shrinks when less room is left, the control keeps its size. Returns the slice's left edge.
int placeInSlice (juce::Component& control, int right, int sliceWidth, int width, int top, int height)
{
    // A negative edge, left when an earlier slice used up the room, counts as no room: the slice
    // is then empty and its control is centred on x 0, half of it cut off.
    right = juce::jmax (0, right);
    const auto slice = juce::jmin (right, sliceWidth);
    const auto left = right - slice;
    control.setBounds (left + (slice - width) / 2, top, width, height);
    return left;
}
} // namespace

LabelSeparatorBar::LabelSeparatorBar (juce::StretchableLayoutManager* layoutToUse, int index, bool isVertical,
                                      FerrinApiIfc& facade, juce::ValueTree keepInViewNode)
    : ColumnSeparatorBar (layoutToUse, index, isVertical), api (facade), keepInView (std::move (keepInViewNode))
{
    setMouseCursor (isVertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);

    for (auto* button : { &clearFinished, &clearAll })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setColour (ActionButton::backgroundColourId, juce::Colours::transparentBlack);
    }

    addAndMakeVisible (autoScroll);
    autoScroll.onClick = [this] { keepInView.setProperty (IDs::value, autoScroll.getToggleState(), nullptr); };
    // A node without the property counts as off.
    autoScroll.setToggleState (keepInView.getProperty (IDs::value, false), juce::dontSendNotification);
    autoScroll.setHue (4);
    autoScroll.setColour (LabeledOnOffButton::backgroundColourId, barColour);

    keepInView.addListener (this);
    setOpaque (true);
}

LabelSeparatorBar::~LabelSeparatorBar()
{
    keepInView.removeListener (this);
}

void LabelSeparatorBar::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
    g.setFont (juce::Font (TypefaceNames::text75, 12.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xffa0a0a0));
    g.drawFittedText (labelText, 16, 0, getWidth() - 24, getHeight(), juce::Justification::centredLeft, 1, 1.0f);
}

void LabelSeparatorBar::resized()
{
    const auto top = (getHeight() - controlHeight) / 2;
    // In a bar 400 wide the right edge starts at 388: "Clear finished" takes 306 to 388, "Clear
    // all" 220 to 302 and the toggle 106 to 208.
    auto right = getWidth() - 12;
    right = placeInSlice (clearFinished, right, 82, 82, top, controlHeight) - 4;
    right = placeInSlice (clearAll, right, 82, 82, top, controlHeight) - 12;
    placeInSlice (autoScroll, right, 102, 102, top, controlHeight);
}

void LabelSeparatorBar::buttonClicked (juce::Button* button)
{
    if (button == &clearFinished)
        api.clearFinished();
    else if (button == &clearAll)
        api.clearAll();
}

void LabelSeparatorBar::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Listeners of a tree also hear of its children, so the value is read from keepInView itself,
    // not from the node that changed.
    if (property == IDs::value)
        autoScroll.setToggleState (keepInView.getProperty (IDs::value, false), juce::dontSendNotification);
}
