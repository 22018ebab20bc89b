#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// Legacy SysEx device types of OS images: what the simulator reports itself as (an Osprey), and
// another model.
inline constexpr int simulatorOsType = 13;
inline constexpr int pebbleOneOsType = 15;

// The bytes with the header of an OS image of the maker's for `sysexType` in their first 7.
inline std::vector<uint8_t> asOsImage (std::vector<uint8_t> bytes, int sysexType = simulatorOsType)
{
    const uint8_t header[] = { 0xf0, 0x00, 0x21, 0x7a, static_cast<uint8_t> (sysexType), 0x00, 0x7f };
    if (bytes.size() < std::size (header))
        bytes.resize (std::size (header));
    std::copy (std::begin (header), std::end (header), bytes.begin());
    return bytes;
}
