/*
 * Builds icons from SVG data: the product type picks an embedded picture, and makeSvgIcon wraps
 * it. An unlisted type takes the same path with null data and size 0, so callers get an icon
 * object either way.
 */
#include "explorers/device_icons.h"

#include <FerrinDeviceArtwork.h>

std::unique_ptr<SvgIcon> makeSvgIcon (const void* svgData, size_t numBytes)
{
    // A size of zero is turned into null data, so a valid pointer to an empty block also counts as
    // no picture.
    return std::make_unique<SvgIcon> (numBytes > 0 ? svgData : nullptr, numBytes);
}

std::unique_ptr<SvgIcon> makeDeviceIcon (int productType)
{
    using namespace FerrinDeviceArtwork;

    struct Picture
    {
        const char* data;
        int size;
    };
    // Some product types share a picture: 2 and 17 both give brindle_svg.
    const auto picture = [productType]() -> Picture {
        switch (productType)
        {
            case 2:
            case 17: return { brindle_svg, brindle_svgSize };
            case 8:
            case 20: return { cobalt_svg, cobalt_svgSize };
            case 11:
            case 27: return { fennel_svg, fennel_svgSize };
            case 14: return { marlin_svg, marlin_svgSize };
            case 24: return { osprey_svg, osprey_svgSize };
            case 30: return { osprey_keys_svg, osprey_keys_svgSize };
            case 33: return { heron_svg, heron_svgSize };
            case 36: return { fennel_fx_svg, fennel_fx_svgSize };
            case 39: return { marlin_ii_svg, marlin_ii_svgSize };
            case 42: return { osprey_ii_svg, osprey_ii_svgSize };
            case 46: return { pebble_one_svg, pebble_one_svgSize };
            case 47: return { pebble_two_svg, pebble_two_svgSize };
            default: return { nullptr, 0 };
        }
    }();
    return makeSvgIcon (picture.data, static_cast<size_t> (picture.size));
}
