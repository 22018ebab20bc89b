/*
 * Hands single mouse events to the parent widget and draws the value text through the
 * look-and-feel.
 */
#include "ui/widgets/sneaky_label.h"

#include "ui/look_and_feel_norvane.h"

void SneakyLabel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void SneakyLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}

// The framework label starts a single-click edit in its own mouseUp; not calling that leaves the
// double click, even where setEditable allows single clicks.
void SneakyLabel::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e);
}

void SneakyLabel::paint (juce::Graphics& g)
{
    if (auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel()))
        norvane->drawSmallLabelText (g, *this, getText(), juce::Colours::transparentBlack, findColour (textColourId));
}

void SneakyLabel::editorShown (juce::TextEditor* textEditor)
{
    textEditor->setPopupMenuEnabled (false);
}
