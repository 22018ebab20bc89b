#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace norvane::midi_rpc
{
// The command ids a device listed in its last ping answer: bit n of word n / 64.
class CommandMask
{
public:
    // Replaces the whole mask: ids missing from the new list are no longer supported.
    void rebuild (const std::vector<uint8_t>& commandIds)
    {
        words = {};
        for (const auto id : commandIds)
            words[id / 64] |= uint64_t { 1 } << (id % 64);
    }

    bool contains (uint8_t commandId) const { return (words[commandId / 64] >> (commandId % 64)) & 1; }

private:
    std::array<uint64_t, 4> words {};
};
} // namespace norvane::midi_rpc
