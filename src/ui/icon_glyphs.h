#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The icon glyphs the program draws. Draw one with juce::String::charToString (glyph) in the font
// of its face: getIconFontAwesome or getIconFontNorvane (embedded_typefaces.h).
namespace IconGlyphs
{
// FontAwesome 4.7.0
inline constexpr juce::juce_wchar download = 0xf019; // arrow into a tray: computer is the destination
inline constexpr juce::juce_wchar refresh = 0xf021;  // two circular arrows
inline constexpr juce::juce_wchar play = 0xf04b;
inline constexpr juce::juce_wchar stop = 0xf04d;
inline constexpr juce::juce_wchar arrowUp = 0xf062;     // go up to the parent folder
inline constexpr juce::juce_wchar minus = 0xf068;       // neither side is the computer
inline constexpr juce::juce_wchar warning = 0xf071;     // triangle with an exclamation mark
inline constexpr juce::juce_wchar chevronUp = 0xf077;   // slider increment
inline constexpr juce::juce_wchar chevronDown = 0xf078; // slider decrement
inline constexpr juce::juce_wchar folder = 0xf07b;
inline constexpr juce::juce_wchar upload = 0xf093;        // arrow out of a tray: computer is the source
inline constexpr juce::juce_wchar plusSquare = 0xf0fe;    // create a folder
inline constexpr juce::juce_wchar angleUp = 0xf106;       // combo box, popup showing
inline constexpr juce::juce_wchar angleDown = 0xf107;     // combo box, popup hidden
inline constexpr juce::juce_wchar folderOutline = 0xf114; // a folder row of a file table
inline constexpr juce::juce_wchar fileArchive = 0xf1c6;   // a zip file row

inline constexpr std::array<juce::juce_wchar, 16> fontAwesomeInUse {
    download, refresh, play, stop, arrowUp, minus, warning, chevronUp,
    chevronDown, folder, upload, plusSquare, angleUp, angleDown, folderOutline, fileArchive
};

// FontNorvane: its glyphs sit on letters.
inline constexpr juce::juce_wchar spinner = 'u'; // open ring, rotated while a device connects
inline constexpr juce::juce_wchar failed = 'Q';  // circled cross: failed connection, close button
inline constexpr juce::juce_wchar forget = 'D';  // forget a previous connection
inline constexpr juce::juce_wchar file = 'M';    // a file row of the device table

inline constexpr std::array<juce::juce_wchar, 4> fontNorvaneInUse { spinner, failed, forget, file };
} // namespace IconGlyphs
