#pragma once

#include <cstdint>
#include <vector>

// Byte-level damage of the fault plan, applied to whole messages (header included). Each function
// knows where the fields it touches lie and leaves a message that lacks them unchanged.
namespace ferrin::testing::wire_faults
{
// A write chunk (WriteFileV2, DataWritePartial, OsUpgradeWrite) whose CRC field no longer matches.
void corruptRequestCrc (std::vector<uint8_t>& request);
// A read chunk (ReadFileV2, DataReadPartial) answered with a CRC that does not match its data.
void corruptReplyCrc (std::vector<uint8_t>& reply);
void truncate (std::vector<uint8_t>& reply, uint32_t keepPayloadBytes);
// Raises the declared length of the counted block (Ping, ReadFileV2, DataReadPartial) without
// sending the bytes; any other reply gets that many junk bytes after its last field.
void oversize (std::vector<uint8_t>& reply, uint32_t extraBytes);
// Answers a sequence number that no call carries: the request's with its top bit flipped.
void answerOtherSeqNr (std::vector<uint8_t>& reply);
} // namespace ferrin::testing::wire_faults
