/*
 * Pins two lookups: product number to name, and device id byte to product number. Each expected
 * map lists just the known entries, and the loops also run over the values between and around
 * them, so an entry that is added, lost or moved fails here. A new product therefore needs its
 * entry in these maps as well.
 */
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "state/product_types.h"

TEST (ProductTypes, NamesOfEveryNumber)
{
    // Names mostly cover three numbers in a row, but "Wren" has two, the "Pebble" names one each,
    // and 22 has none.
    const std::map<int, const char*> names {
        { 1, "Brindle" },
        { 2, "Brindle" },
        { 3, "Brindle" },
        { 4, "Brindle Keys" },
        { 5, "Brindle Keys" },
        { 6, "Brindle Keys" },
        { 7, "Cobalt" },
        { 8, "Cobalt" },
        { 9, "Cobalt" },
        { 10, "Fennel" },
        { 11, "Fennel" },
        { 12, "Fennel" },
        { 13, "Marlin" },
        { 14, "Marlin" },
        { 15, "Marlin" },
        { 16, "Brindle MKII" },
        { 17, "Brindle MKII" },
        { 18, "Brindle MKII" },
        { 19, "Cobalt MKII" },
        { 20, "Cobalt MKII" },
        { 21, "Cobalt MKII" },
        { 23, "Osprey" },
        { 24, "Osprey" },
        { 25, "Osprey" },
        { 26, "Fennel MKII" },
        { 27, "Fennel MKII" },
        { 28, "Fennel MKII" },
        { 29, "Osprey Keys" },
        { 30, "Osprey Keys" },
        { 31, "Osprey Keys" },
        { 32, "Heron" },
        { 33, "Heron" },
        { 34, "Heron" },
        { 35, "Fennel +FX" },
        { 36, "Fennel +FX" },
        { 37, "Fennel +FX" },
        { 38, "Marlin II" },
        { 39, "Marlin II" },
        { 40, "Marlin II" },
        { 41, "Osprey II" },
        { 42, "Osprey II" },
        { 43, "Osprey II" },
        { 44, "Wren" },
        { 45, "Wren" },
        { 46, "Pebble:One" },
        { 47, "Pebble:Two" },
    };
    // The extremes of int would expose a lookup that indexes a table without a range check; 22 is
    // the gap inside the range and 48 the first number past its end.
    for (int type : { std::numeric_limits<int>::min(), -1, 0, 22, 48, 255, std::numeric_limits<int>::max() })
        EXPECT_STREQ (productTypeName (type), "Undefined") << type;
    // A number absent from the map must give "Undefined": 21 is found and expects "Cobalt MKII",
    // 22 is not found.
    for (int type = -5; type < 100; ++type)
    {
        const auto expected = names.find (type);
        EXPECT_STREQ (productTypeName (type), expected == names.end() ? "Undefined" : expected->second) << type;
    }
}

TEST (ProductTypes, ProductTypeOfEveryDeviceIdByte)
{
    // Where a name covers three numbers, the id leads to the middle one: id 14 gives 17, out of 16
    // to 18.
    const std::map<int, int> types {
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
    };
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // Ids outside the map expect 0, which itself has no name.
    for (int id = 0; id <= 0xFF; ++id)
    {
        const auto expected = types.find (id);
        EXPECT_EQ (productTypeFromDeviceId ((uint8_t) id), expected == types.end() ? 0 : expected->second) << id;
    }
    // Id 18 is known and gives 22, but 22 has no name, so a non-zero type does not guarantee one.
    EXPECT_STREQ (productTypeName (productTypeFromDeviceId (18)), "Undefined");
}
