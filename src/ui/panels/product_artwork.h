#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The team's own artwork and texts of the footer and the About box, embedded from resources/.
namespace ProductArtwork
{
// The product icon, 25 x 26: a pulse line in a ring over a grey glow that fades out.
std::unique_ptr<juce::Drawable> createProductIcon();

// The maker's white word mark, 211.7 x 27.2 units, as SVG data.
juce::MemoryBlock getWordMarkSvg();

// The About box's credits: the libraries this build links, libsoxr's licence notice, then the
// licence notices of the embedded fonts.
juce::String getCreditsText();
} // namespace ProductArtwork
