#pragma once

// The names by which components ask for the embedded text faces. The number is the weight: 45
// light, 55 regular, 65 medium, 75 bold; 56 and 66 are italics. LookAndFeelNorvane::getTypefaceForFont
// turns each into its embedded face, so a component only ever writes juce::Font (name, height, style).
namespace TypefaceNames
{
inline constexpr const char* text45 = "Grotesk Text 45"; // the connect page and its previous connections
inline constexpr const char* text55 = "Grotesk Text 55"; // ordinary text; also the default sans-serif face
inline constexpr const char* text56 = "Grotesk Text 56";
inline constexpr const char* text65 = "Grotesk Text 65"; // emphasised text of the name field and message box
inline constexpr const char* text66 = "Grotesk Text 66";
inline constexpr const char* text75 = "Grotesk Text 75"; // headings, combo boxes, ticked menu items
} // namespace TypefaceNames
