/*
 * Two constant tables, searched from the top, lead from a device's id byte to a product type and
 * from a product type to its display name. Neither lookup reports an error: an unmatched byte
 * gives 0, and a number outside the ranges gives a fixed text.
 */
#include "state/product_types.h"

#include <array>

namespace
{
struct ProductRange
{
    // Both ends belong to the range, so a model with a single number has first equal to last.
    int first;
    int last;
    const char* name;
};

// 22 lies between two groups and names no model.
constexpr std::array<ProductRange, 17> productRanges { {
    { 1, 3, "Brindle" },
    { 4, 6, "Brindle Keys" },
    { 7, 9, "Cobalt" },
    { 10, 12, "Fennel" },
    { 13, 15, "Marlin" },
    { 16, 18, "Brindle MKII" },
    { 19, 21, "Cobalt MKII" },
    { 23, 25, "Osprey" },
    { 26, 28, "Fennel MKII" },
    { 29, 31, "Osprey Keys" },
    { 32, 34, "Heron" },
    { 35, 37, "Fennel +FX" },
    { 38, 40, "Marlin II" },
    { 41, 43, "Osprey II" },
    { 44, 45, "Wren" },
    { 46, 46, "Pebble:One" },
    { 47, 47, "Pebble:Two" },
} };

struct DeviceIdProduct
{
    uint8_t deviceId;
    int productType;
};

// Byte 4 gives type 2, inside 1 to 3, so "Brindle"; byte 25 gives 46, which only the range 46 to
// 46 holds, so "Pebble:One".
constexpr std::array<DeviceIdProduct, 17> deviceIdProducts { {
    { 4, 2 },
    { 6, 5 },
    { 8, 8 },
    { 10, 11 },
    { 12, 14 },
    { 14, 17 },
    { 16, 20 },
    { 18, 22 },
    { 20, 24 },
    { 22, 27 },
    { 25, 46 },
    { 27, 47 },
    { 28, 30 },
    { 30, 33 },
    { 32, 36 },
    { 42, 39 },
    { 43, 42 },
} };
} // namespace

const char* productTypeName (int productType) noexcept
{
    for (const auto& range : productRanges)
        if (productType >= range.first && productType <= range.last)
            return range.name;
    // The 0 that stands for an unknown byte ends here too, since the lowest range starts at 1.
    return "Undefined";
}

int productTypeFromDeviceId (uint8_t deviceId) noexcept
{
    for (const auto& entry : deviceIdProducts)
        if (entry.deviceId == deviceId)
            return entry.productType;
    return 0;
}
