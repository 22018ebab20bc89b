#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_link/messages/os_upgrade_messages.h"

namespace ferrin::testing
{
// What the device made of OS-upgrade requests, for assertions.
struct OsUpgradeRecord
{
    enum class Outcome
    {
        none,      // no upgrade started yet
        receiving, // started, not ended
        finished,  // every byte received and the upgrade completed
        aborted    // ended with finish 0
    };

    Outcome outcome = Outcome::none;
    uint32_t announcedSize = 0;
    std::string format;
    bool option = false;
    std::vector<uint8_t> image; // bytes accepted so far; the whole image once finished
    int checksumFailures = 0;
};

// The device side of the OS upgrade: accepts the image chunk by chunk at the offset it reports.
// With the start's option set, the device completes by itself once every byte has arrived.
class OsUpgradeReception
{
public:
    explicit OsUpgradeReception (uint32_t maxSize) : maxImageSize (maxSize) {}

    norvane::MidiRpcOsUpgradeStartResponse::Data start (const norvane::MidiRpcOsUpgradeStartRequest& request);
    norvane::MidiRpcOsUpgradeWriteResponse::Data write (const norvane::MidiRpcOsUpgradeWriteRequest& request);
    norvane::MidiRpcOsUpgradeEndResponse::Data end (const norvane::MidiRpcOsUpgradeEndRequest& request);

    const OsUpgradeRecord& record() const { return current; }

private:
    uint32_t maxImageSize;
    OsUpgradeRecord current;
};
} // namespace ferrin::testing
