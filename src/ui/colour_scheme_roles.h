#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>

// The nine roles of a colour scheme with the names they go by in the program's descriptions of
// its colours, in JUCE's order.
inline constexpr std::array<std::pair<juce::LookAndFeel_V4::ColourScheme::UIColour, const char*>, 9> colourSchemeRoles { {
    { juce::LookAndFeel_V4::ColourScheme::windowBackground, "windowBackground" },
    { juce::LookAndFeel_V4::ColourScheme::widgetBackground, "widgetBackground" },
    { juce::LookAndFeel_V4::ColourScheme::menuBackground, "menuBackground" },
    { juce::LookAndFeel_V4::ColourScheme::outline, "outline" },
    { juce::LookAndFeel_V4::ColourScheme::defaultText, "defaultText" },
    { juce::LookAndFeel_V4::ColourScheme::defaultFill, "defaultFill" },
    { juce::LookAndFeel_V4::ColourScheme::highlightedText, "highlightedText" },
    { juce::LookAndFeel_V4::ColourScheme::highlightedFill, "highlightedFill" },
    { juce::LookAndFeel_V4::ColourScheme::menuText, "menuText" },
} };
