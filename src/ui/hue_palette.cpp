/*
 * Supplies four-shade palettes by hue number. A widget's lookup goes to the palettes of its
 * look-and-feel, or to a table kept here when that is of another class, and both end in the same
 * range check. The result is a reference into the vector, valid only while that vector lives
 * unchanged.
 */
#include "ui/hue_palette.h"

#include "ui/look_and_feel_norvane.h"

std::vector<HuePalette> makeHuePalettes()
{
    return {
        { 0xffdf575e, 0xff8c4d5d, 0xff65282f, 0xff382729 },
        { 0xfffb8469, 0xff956455, 0xff64423a, 0xff362a27 },
        { 0xffeb9f6a, 0xff957a52, 0xff655236, 0xff3a332a },
        { 0xffffff6a, 0xff979656, 0xff666538, 0xff3d3d2e },
        { 0xff93fe7b, 0xff6e8d68, 0xff476540, 0xff303b2e },
        { 0xff2dbc95, 0xff538a79, 0xff296251, 0xff263732 },
        { 0xff4dbde8, 0xff5c7d87, 0xff375868, 0xff273336 },
        { 0xff9a85cd, 0xff6c6abc, 0xff49415a, 0xff2a2734 },
        { 0xffca95f3, 0xff856e91, 0xff564865, 0xff2d2633 },
        { 0xfff0f0f0, 0xff646464, 0xff2b2b2b, 0xff1e1e1e },
        { 0xff96b7b2, 0xff96b7b2, 0xff424f4d, 0xff262a29 },
        { 0xffd6ab8b, 0xffd6ab8b, 0xff594b40, 0xff2d2825 },
        { 0xffc4b4c4, 0xffc4b4c4, 0xff534a53, 0xff302d30 },
        { 0xffc87474, 0xffc87474, 0xff553636, 0xff2c2222 },
        { 0xff6c869e, 0xff6c869e, 0xff3a4952, 0xff282d30 },
        { 0xfff0f0f0, 0xff646464, 0xff505050, 0xff1e1e1e },
        { 0xffc87474, 0xffc87474, 0xff553636, 0xff242424 },
        { 0x00000000, 0x00000000, 0x00000000, 0x00000000 },
    };
}

const HuePalette& huePaletteFor (const std::vector<HuePalette>& palettes, int hue)
{
    jassert (palettes.size() == (size_t) numHues);
    // The cast makes a negative hue huge, so one comparison covers both ends: -1 becomes
    // 4294967295 and gives 17, as 18 does, while 9 stays 9.
    const auto index = (unsigned int) hue <= (unsigned int) transparentHue ? (size_t) hue : (size_t) transparentHue;
    return palettes[index];
}

const HuePalette& huePaletteFor (const juce::Component& component, int hue)
{
    if (auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&component.getLookAndFeel()))
        return huePaletteFor (norvane->huePalettes, hue);

    // Static, so that the returned reference outlives the call.
    static const auto fallback = makeHuePalettes();
    return huePaletteFor (fallback, hue);
}
