#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferrin::testing
{
// The simulated device names a slot from what was written into it, as a device reads the name that
// a project, sound or sample carries. The content travels in a device payload (read as it is when it
// is none). A sample block ("SAMP") keeps its name in the 16 bytes at offset 12, up to the first 0;
// the simulator's projects and sounds keep theirs in a name record at the head of their data: "NAME",
// one length byte, the name's bytes. Content that carries neither names nothing (the empty name).
std::string slotNameFromContent (const std::vector<uint8_t>& content);

// The data of a simulated project or sound called `name` (at most 255 bytes are kept): the name
// record, then `body`.
std::vector<uint8_t> namedSlotData (const std::string& name, const std::vector<uint8_t>& body);
} // namespace ferrin::testing
