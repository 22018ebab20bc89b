#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device_link/messages/all_messages.h"

namespace ferrin::testing
{
// What a simulated device is and answers before any request arrives. Everything a test may want to
// vary per device lives here; the stored content (files, slots) is added afterwards through
// DeviceSimulator.
struct SimulatorConfig
{
    // Ping answer. The device id byte maps to a product type (20 is a known model); the command list
    // decides what the device answers at all: a request whose id is not listed gets no answer.
    uint8_t deviceId = 20;
    std::string name = "Simulated Device";
    std::vector<uint8_t> supportedCommands = everyCommandTheSystemSends();

    std::string versionSuffix = "sim";
    std::string osVersion = "1.0.0";
    uint32_t machineUid = 0x5EED0001;

    // Storage figures: total is this, free is this minus the bytes stored in both file systems and
    // the data store. Uploads that do not fit are refused at open.
    uint64_t storageCapacity = 256ull * 1024 * 1024;

    // Query answers by key; a key not listed is answered with value type 0 (carries nothing).
    std::map<std::string, norvane::MidiRpcQueryResponse::Data> queryAnswers = defaultQueryAnswers();

    // The tempo record that TempoRead returns; TempoWrite stores its raw tempo in aux3 (the first
    // word on the wire) and its destination in aux.
    norvane::MidiRpcTempoReadResponse::Data tempo { 0, 0, 120 * 120, 0, 0, 0 };

    // Largest ReadFileV2 length the device serves; longer asks are refused. At least the system's
    // fallback chunk size, so that a transfer begun before the chunk-size answer arrived (or on a
    // device that never gives one) works; the default answer asks for smaller chunks.
    uint32_t fileChunkSizeMax = 32768;
    // A writer (file or slot) closed short of its announced size keeps what arrived, as a device
    // might; by default nothing is stored and the close is refused.
    bool keepPartialUploads = false;
    // False: what is written to a file of either file system is checked and counted as it arrives,
    // then dropped, and the file is stored empty; a benchmark measures the sender's own memory so.
    bool keepsWrittenFileContent = true;
    // Deleting a folder that is not empty deletes it with everything inside, as some devices do; by
    // default such a deletion is refused.
    bool deletesFoldersWithContent = false;

    // OS images larger than this are refused at start.
    uint32_t osImageSizeMax = 64u * 1024 * 1024;

    // Data store made at creation: "/projects" with slots 1..projectSlots and one folder per bank
    // under "/soundbanks" with slots 1..slotsPerBank, all empty, readable and writable.
    int projectSlots = 8;
    std::vector<std::string> soundBanks { "A", "B" };
    int slotsPerBank = 8;

    // Pace of the link to the computer in bytes per second, each direction on its own (a USB-MIDI full-speed
    // link carries about 1 MB/s); 0 delivers at once. A frame is received, or sent, only after its
    // bytes would have crossed the link.
    double linkBytesPerSecond = 0.0;

    // The device's own sequence numbers start here (they never mix with the computer's).
    uint16_t firstDeviceSeqNr = 0x4000;

    // Memory the request log may hold (requests() of DeviceSimulator): the oldest requests go once
    // the newest would exceed it. Enough for every request of a test's conversation, data included.
    size_t requestLogBytes = 32u * 1024 * 1024;

    static std::vector<uint8_t> everyCommandTheSystemSends();
    static std::map<std::string, norvane::MidiRpcQueryResponse::Data> defaultQueryAnswers();

    static norvane::MidiRpcQueryResponse::Data boolAnswer (bool value);
    static norvane::MidiRpcQueryResponse::Data uintAnswer (uint64_t value);
    static norvane::MidiRpcQueryResponse::Data intAnswer (int64_t value);
    static norvane::MidiRpcQueryResponse::Data textAnswer (std::string value);
};
} // namespace ferrin::testing
