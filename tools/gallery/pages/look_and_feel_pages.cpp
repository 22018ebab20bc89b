// The look-and-feel itself: the colour scheme and table, the hue palettes, the text faces and the
// icon glyphs.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "ui/colour_scheme_roles.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/typeface_names.h"

namespace
{
// Draws in one face, size and colour, left-aligned and centred vertically, and shortens a text
// that is too long with an ellipsis. It leaves its colour and font set on the graphics context, so
// callers that draw more have to set their own.
void drawValueText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

juce::Image colourSchemePage()
{
    GallerySheet sheet ("Colour scheme", 520, 160);

    // One row per entry of the role table, so a role added there appears here without a change.
    // The colour is read now and stored in the drawing function by value.
    for (const auto& [role, name] : colourSchemeRoles)
    {
        const auto colour = installedLookAndFeel().colourScheme.getUIColour (role);
        sheet.row (name, 28, [colour] (juce::Graphics& g, juce::Rectangle<int> area) {
            // removeFromLeft also narrows the area itself, so the text in the next statement
            // starts at 120 + 12 = 132. Swapping the two statements would put the text over the
            // swatch.
            drawSwatch (g, area.removeFromLeft (120).reduced (0, 4), colour);
            drawValueText (g, argbText (colour), area.withTrimmedLeft (12));
        });
    }

    return sheet.render();
}

juce::Image colourTablePage()
{
    constexpr int columns = 5, cellWidth = 172, rowHeight = 20;
    // Used for its ids. The colours shown are asked of findColour when a row is drawn, so the page
    // shows what a component would get rather than what the table holds.
    const auto table = LookAndFeelNorvane::makeColourTable (installedLookAndFeel().colourScheme);

    // Five cells of 172 plus 32 make a page 892 wide. The caption width is 0, as the rows have no
    // captions and the cells need the space.
    GallerySheet sheet ("Colour table: " + juce::String ((int) table.size()) + " ids as findColour answers",
                        32 + columns * cellWidth, 0);

    std::vector<int> ids;

    for (const auto& entry : table)
        ids.push_back (entry.first);

    // Sorting puts neighbouring ids next to each other and keeps the page's order independent of
    // the order in which the table is walked.
    std::sort (ids.begin(), ids.end());

    for (size_t first = 0; first < ids.size(); first += columns)
    {
        // Takes the next five ids, or what is left: 12 ids give rows of 5, 5 and 2. The min keeps
        // the end from running past the vector.
        const std::vector<int> rowIds (ids.begin() + (long) first, ids.begin() + (long) std::min (first + columns, ids.size()));
        sheet.row ({}, rowHeight, [rowIds] (juce::Graphics& g, juce::Rectangle<int> area) {
            for (auto id : rowIds)
            {
                // Cuts the next cell off the left of the row, so the loop moves along without
                // counting columns. cellWidth needs no capture because it is a compile-time
                // constant.
                auto cell = area.removeFromLeft (cellWidth);
                const auto colour = installedLookAndFeel().findColour (id);
                drawSwatch (g, cell.removeFromLeft (24).reduced (2, 3), colour);
                g.setColour (juce::Colour (0xfff0f0f0));
                g.setFont (juce::Font (TypefaceNames::text55, 11.0f, juce::Font::plain));
                // The id in hex, then the colour without its "0x", which substring (2) drops:
                // "0xAARRGGBB" becomes "AARRGGBB". The text starts 24 + 4 = 28 pixels into the
                // cell.
                g.drawText (juce::String::formatted ("%x", id) + " " + argbText (colour).substring (2),
                            cell.withTrimmedLeft (4), juce::Justification::centredLeft, true);
            }
        });
    }

    return sheet.render();
}

juce::Image huePalettesPage()
{
    const char* shades[] { "bright", "mid", "dark", "darkest" };
    GallerySheet sheet ("Hue palettes", 760, 70);
    // Heads the columns. The array may be captured by reference because the sheet renders before
    // this function returns. The width of 170 has to match the cells in the rows below, or the
    // names would drift away from their colours.
    sheet.row ({}, 22, [&shades] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (auto* shade : shades)
            drawValueText (g, shade, area.removeFromLeft (170));
    });

    for (int hue = 0; hue < numHues; ++hue)
    {
        const auto palette = installedLookAndFeel().huePalettes[(size_t) hue];
        sheet.row ("hue " + juce::String (hue), 30, [palette] (juce::Graphics& g, juce::Rectangle<int> area) {
            // Same order as the names in shades; the two lists have to be changed together.
            for (auto argb : { palette.bright, palette.mid, palette.dark, palette.darkest })
            {
                // Of the 170 pixels the swatch takes 60, and the text starts 8 further on, at 68.
                auto cell = area.removeFromLeft (170);
                drawSwatch (g, cell.removeFromLeft (60).reduced (0, 4), juce::Colour (argb));
                drawValueText (g, argbText (juce::Colour (argb)), cell.withTrimmedLeft (8));
            }
        });
    }

    return sheet.render();
}

juce::Image textFacesPage()
{
    const std::pair<const char*, const char*> faces[] {
        { TypefaceNames::text45, "light" },
        { TypefaceNames::text55, "regular" },
        { TypefaceNames::text56, "italic" },
        { TypefaceNames::text65, "medium" },
        { TypefaceNames::text66, "medium italic" },
        { TypefaceNames::text75, "bold" },
    };
    const float heights[] { 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 24.0f, 32.0f };

    GallerySheet sheet ("Text faces at the heights in use", 1000, 200);

    for (const auto& [name, weight] : faces)
    {
        // The heading shows the name and style that the loaded typeface itself reports next to the
        // name asked for, so a fallback to another face can be seen on the page. The height of 12
        // plays no part in that.
        const auto face = juce::Font (name, 12.0f, juce::Font::plain).getTypefacePtr();
        sheet.heading (juce::String (name) + " (" + weight + "): " + face->getName() + " " + face->getStyle());

        for (auto height : heights)
        {
            // A copy for the drawing function to hold: name is a structured binding, which a C++17
            // lambda can't capture.
            const juce::String fontName (name);
            // The row grows with the text: height 32 gives 32 x 1.4 = 44.8, rounded up to 45, plus
            // 4 = 49 pixels.
            sheet.row ("height " + juce::String (height, 0), (int) std::ceil (height * 1.4f) + 4,
                       [fontName, height] (juce::Graphics& g, juce::Rectangle<int> area) {
                           g.setColour (juce::Colour (0xfff0f0f0));
                           g.setFont (juce::Font (fontName, height, juce::Font::plain));
                           g.drawText ("Select a machine: Samples, Projects 0123456789", area,
                                       juce::Justification::centredLeft, true);
                       });
        }
    }

    return sheet.render();
}

juce::Image iconGlyphsPage()
{
    struct Icon
    {
        juce::juce_wchar glyph;
        const char* meaning;
        // Chooses both the icon font to draw with and the form of the caption. A wrong value would
        // look the glyph up in the other font.
        bool norvane;
    };

    const Icon icons[] {
        { IconGlyphs::download, "download", false },
        { IconGlyphs::refresh, "refresh", false },
        { IconGlyphs::play, "play", false },
        { IconGlyphs::stop, "stop", false },
        { IconGlyphs::arrowUp, "go up", false },
        { IconGlyphs::minus, "device to device", false },
        { IconGlyphs::warning, "warning", false },
        { IconGlyphs::chevronUp, "increment", false },
        { IconGlyphs::chevronDown, "decrement", false },
        { IconGlyphs::folder, "folder", false },
        { IconGlyphs::upload, "upload", false },
        { IconGlyphs::plusSquare, "create folder", false },
        { IconGlyphs::angleUp, "popup open", false },
        { IconGlyphs::angleDown, "popup closed", false },
        { IconGlyphs::folderOutline, "folder row", false },
        { IconGlyphs::fileArchive, "zip row", false },
        { IconGlyphs::spinner, "connecting", true },
        { IconGlyphs::failed, "failed, close", true },
        { IconGlyphs::forget, "forget", true },
        { IconGlyphs::file, "file row", true },
    };
    const float heights[] { 12.0f, 13.0f, 14.0f, 15.0f, 18.0f, 48.0f };

    GallerySheet sheet ("Icon glyphs at the heights in use, and at 48", 720, 250);
    sheet.row ({}, 20, [&heights] (juce::Graphics& g, juce::Rectangle<int> area) {
        g.setColour (juce::Colour (0xfff0f0f0));
        g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));

        // Writes each height above its glyphs, with the same cell widths as the rows below: 50 for
        // heights under 20, 80 for 48. The text is centred in height + 8 pixels, so 12 uses 20 of
        // its 50 and 48 uses 56 of its 80.
        for (auto height : heights)
            g.drawText (juce::String (height, 0), area.removeFromLeft (height < 20.0f ? 50 : 80).withWidth ((int) height + 8),
                        juce::Justification::centred, false);
    });

    for (const auto& icon : icons)
    {
        // One font's glyphs are named by the character itself in quotes, the other's by code point
        // in upper-case hex: a glyph with the value 0xf0ab would read "U+F0AB".
        const auto code = icon.norvane ? "FontNorvane \"" + juce::String::charToString (icon.glyph) + "\""
                                       : "FontAwesome U+" + juce::String::toHexString ((int) icon.glyph).toUpperCase();
        // The icon is copied into the function, as is its meaning, a pointer to a string literal.
        // The heights are taken by reference, which holds because they live until render has
        // returned.
        sheet.row (code + "  " + icon.meaning, 56, [icon, &heights] (juce::Graphics& g, juce::Rectangle<int> area) {
            g.setColour (juce::Colour (0xfff0f0f0));

            for (auto height : heights)
            {
                auto cell = area.removeFromLeft (height < 20.0f ? 50 : 80);
                // The font is fetched anew for each height, as the cells of a row differ in
                // nothing else.
                g.setFont (icon.norvane ? getIconFontNorvane (height) : getIconFontAwesome (height));
                g.drawText (juce::String::charToString (icon.glyph), cell.withWidth ((int) height + 8),
                            juce::Justification::centred, false);
            }
        });
    }

    return sheet.render();
}
} // namespace

void addLookAndFeelPages (std::vector<GalleryPage>& pages)
{
    // Each entry pairs a file name with the function that builds the page. The functions use the
    // installed look-and-feel, so they can't be called before it is installed.
    pages.push_back ({ "colour-scheme.png", colourSchemePage });
    pages.push_back ({ "colour-table.png", colourTablePage });
    pages.push_back ({ "hue-palettes.png", huePalettesPage });
    pages.push_back ({ "text-faces.png", textFacesPage });
    pages.push_back ({ "icon-glyphs.png", iconGlyphsPage });
}
