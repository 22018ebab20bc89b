/*
 * Hands out artwork and texts compiled into the program: the icon as a new drawable that the
 * caller owns, the word mark as a copy of its bytes, and the credits as one text joined from
 * three.
 */
#include "ui/panels/product_artwork.h"

#include "FerrinArtwork.h"

namespace ProductArtwork
{
std::unique_ptr<juce::Drawable> createProductIcon()
{
    return juce::Drawable::createFromImageData (FerrinArtwork::product_icon_svg, FerrinArtwork::product_icon_svgSize);
}

juce::MemoryBlock getWordMarkSvg()
{
    return { FerrinArtwork::norvane_word_mark_svg, FerrinArtwork::norvane_word_mark_svgSize };
}

juce::String getCreditsText()
{
    // Each text is trimmed first, so exactly one blank line separates two of them, however many
    // line ends the embedded files carry.
    const auto text = [] (const char* data, int size) { return juce::String::fromUTF8 (data, size).trim(); };

    return text (FerrinArtwork::credits_txt, FerrinArtwork::credits_txtSize) + "\n\n"
        + text (FerrinArtwork::InterLICENSE_txt, FerrinArtwork::InterLICENSE_txtSize) + "\n\n"
        + text (FerrinArtwork::FontAwesomeLICENSE_txt, FerrinArtwork::FontAwesomeLICENSE_txtSize) + "\n";
}
} // namespace ProductArtwork
