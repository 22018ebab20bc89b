#pragma once

#include <juce_core/juce_core.h>

// The computer browser's file-name box text for the names of the chosen files: the names joined by
// ", ". The box is one line of a few hundred pixels; a select-all of 50,000 files gave it 750 KB of
// text, which the editor took a quarter of a second to lay out on the message thread and nobody
// could read. Past maxLength characters the names that follow are counted instead: "a.wav, b.wav
// and 49998 more". What the box shows in its width is the same either way; the end of the text
// says how many are chosen.
class ChosenNamesText
{
public:
    // About ten times what the widest box shows.
    static constexpr int maxLength = 1000;

    // Whether the next name would still be written out: a caller can skip making names that are
    // only counted.
    bool takesNames() const noexcept { return notShown == 0; }

    void add (const juce::String& name);
    // Counts a name without its text: only once takesNames() is false.
    void addUnshown() noexcept;

    int size() const noexcept { return shown + notShown; }
    juce::String getText() const;

private:
    juce::String text;
    int length = 0; // of text, in characters: juce::String counts them anew on every call
    int shown = 0, notShown = 0;
};
