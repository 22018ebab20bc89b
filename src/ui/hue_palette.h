#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The four shades of one hue, ARGB with alpha in the top byte. Widgets that carry a hue take
// their accent colours from one; hue 9 is the neutral grey of the default colour scheme.
struct HuePalette
{
    juce::uint32 bright; // the accent: text of a pressed action button, the bar of a slider
    juce::uint32 mid;
    juce::uint32 dark; // e.g. the track of a vertical slider
    juce::uint32 darkest;
};

inline constexpr int numHues = 18;
inline constexpr int transparentHue = 17; // the palette of every hue out of range

// The 18 palettes, in hue order 0 to 17.
std::vector<HuePalette> makeHuePalettes();

// The palette of a hue: hues 0 to 17 index the palettes, any other (negative ones included)
// gives the transparent palette 17. Expects the 18 palettes of makeHuePalettes.
const HuePalette& huePaletteFor (const std::vector<HuePalette>& palettes, int hue);

// The lookup every widget uses: the palette of a hue in the component's current look-and-feel
// (Component::getLookAndFeel, which falls back to the default one). A look-and-feel that is not
// LookAndFeelNorvane has no palettes; the program's own palettes answer then.
const HuePalette& huePaletteFor (const juce::Component& component, int hue);
