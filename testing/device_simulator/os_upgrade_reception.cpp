/*
 * Receives an OS image in chunks and keeps a record of how the upgrade went. start() opens a new
 * record, write() appends to its image, and end() finishes or aborts it. With the option set,
 * write() finishes the upgrade itself once the announced size is reached.
 */
#include "testing/device_simulator/os_upgrade_reception.h"

#include <algorithm>

namespace ferrin::testing
{
namespace
{
constexpr uint8_t writeAccepted = 0;
constexpr uint8_t writeChecksumMismatch = 2;
constexpr uint8_t writeFailed = 3;
} // namespace

norvane::MidiRpcOsUpgradeStartResponse::Data OsUpgradeReception::start (const norvane::MidiRpcOsUpgradeStartRequest& request)
{
    if (request.format != "sysex")
        return { 1, "Unsupported image format" };
    if (request.size == 0 || request.size > maxImageSize)
        return { 1, "Invalid image size" };
    // Replaces the whole record, including an upgrade still in progress. A start refused above
    // leaves the old record alone.
    current = { OsUpgradeRecord::Outcome::receiving, request.size, request.format, request.option, {}, 0 };
    return { 0, "" };
}

norvane::MidiRpcOsUpgradeWriteResponse::Data OsUpgradeReception::write (const norvane::MidiRpcOsUpgradeWriteRequest& request)
{
    auto& image = current.image;
    const auto received = static_cast<uint32_t> (image.size());
    // A device that completed by itself still takes a resent last chunk.
    const bool completedByItself = current.outcome == OsUpgradeRecord::Outcome::finished && current.option;
    if (current.outcome != OsUpgradeRecord::Outcome::receiving && ! completedByItself)
        return { received, writeFailed, "No upgrade in progress" };
    if (norvane::crc32Of (request.block) != request.crc || request.block.size() != request.length)
    {
        // A block whose length differs from the declared one counts as a checksum failure too. The
        // image is untouched, so the chunk can be sent again.
        ++current.checksumFailures;
        return { received, writeChecksumMismatch, "Invalid checksum" };
    }
    const auto offset = static_cast<uint32_t> (request.offset);
    const auto length = static_cast<uint32_t> (request.block.size());
    // Chunks may start at or before the end of what arrived, but not after it, so the image never
    // has gaps.
    if (request.offset < 0 || offset > received)
        return { received, writeFailed, "Unexpected offset" };
    if (offset + uint64_t { length } > current.announcedSize)
        return { received, writeFailed, "Image larger than announced" };
    // A resent chunk that overlaps what arrived must agree with it; only new bytes are appended.
    const auto overlap = std::min (length, received - offset);
    // With 100 bytes received, a chunk of 50 at offset 80 overlaps by 20: those are compared, the
    // other 30 are appended, and the image has 130.
    if (! std::equal (request.block.begin(), request.block.begin() + overlap, image.begin() + offset))
        return { received, writeFailed, "Chunk differs from the bytes received" };
    image.insert (image.end(), request.block.begin() + overlap, request.block.end());

    if (current.option && image.size() == current.announcedSize)
        current.outcome = OsUpgradeRecord::Outcome::finished;
    return { static_cast<uint32_t> (image.size()), writeAccepted, "" };
}

norvane::MidiRpcOsUpgradeEndResponse::Data OsUpgradeReception::end (const norvane::MidiRpcOsUpgradeEndRequest& request)
{
    // This also refuses an end after write() has finished the upgrade by itself.
    if (current.outcome != OsUpgradeRecord::Outcome::receiving)
        return { 1, "No upgrade in progress" };
    if (request.finish == 0)
    {
        current.outcome = OsUpgradeRecord::Outcome::aborted;
        return { 0, "" };
    }
    // The outcome stays at receiving, so the sender can still deliver the rest and end again.
    if (current.image.size() != current.announcedSize)
        return { 1, "Image incomplete" };
    current.outcome = OsUpgradeRecord::Outcome::finished;
    return { 0, "" };
}
} // namespace ferrin::testing
