#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "device_api/progress_info.h"
#include "device_api/rpc_device_ifc.h"
#include "jobs/ferrin_job.h"
#include "jobs/locurl.h"

// Small device routines shared by the jobs that talk to a device. They run on the job thread,
// block it while the device answers, and never touch the user interface. Every wait ends soon
// after the pool asks the job to exit (and, where a stop test is given, after the task's stop).

using DataListEntry = norvane::MidiRpcDataListResponse::Entry;

// The listing entry of the data slot a place names (its full path ends in the slot number), or an
// empty entry when the listing fails, holds nothing or the wait was stopped. `shouldStop` is
// polled at least every 100 ms. Throws when the device call cannot be made or the device went away.
DataListEntry slotEntry (const Locurl& slot, norvane::midi_rpc::RpcDeviceIfc& device, const std::function<bool()>& shouldStop = {});

// The slot's name on the device; a place that already has a name asks the device nothing and
// gives the empty string.
juce::String slotEntryName (const Locurl& slot, norvane::midi_rpc::RpcDeviceIfc& device, const std::function<bool()>& shouldStop = {});

// The (hash, size) the sample file system lists for the file at `fullPath`; names compare exactly.
std::optional<std::pair<uint32_t, uint32_t>> findSampleHashAndSize (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& fullPath);

// Lists the one data slot that `slotPath` names (its folder, a slash, its number) before something is
// written there: an empty text when the device says the slot is free, else the failure to report.
// Only a listing the device accepted proves the slot empty.
juce::String whyDataSlotIsNotFree (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& slotPath);

// How many names a file may try beside one that is taken: name, name(2) ... name(maxNamesBeside).
constexpr int maxNamesBeside = 99;

// `path` numbered for a name beside a taken one: kick(2), kick(2).wav; number 1 is `path` itself.
juce::String numberedDevicePath (const juce::String& path, int number);

// Where a sample of the given content may go on the sample file system without replacing anything:
// the first of `path`, path(2) ... path(maxNamesBeside) that holds nothing or the same content
// (hash and size). `sameContent` tells which; an empty `place` when every name is taken by other
// content. A failed result when the device could not say what is at a name.
struct SamplePlace
{
    juce::String place;
    bool sameContent = false;
};
norvane::midi_rpc::RpcCallResult findSamplePlace (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& path,
                                                  std::optional<std::pair<uint32_t, uint32_t>> hashAndSize, SamplePlace& found);

// Asks the device about the file at the place's full path and sets `isFree`; a failed call leaves
// it unchanged. The sample file system counts a found file or any non-zero value as taken; the raw
// one looks only at the values.
norvane::midi_rpc::RpcCallResult isDevicePathFree (std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> device, Locurl location, bool& isFree);

// Appends one packed value per reference: the low 32 bits of the size in the high half, the low
// 32 bits of the hash in the low half. Works with any record holding `hash` and `size`.
template <class References>
void appendSampleReferences (std::vector<uint64_t>& packed, const References& references)
{
    packed.reserve (packed.size() + static_cast<size_t> (std::size (references)));
    for (const auto& reference : references)
        packed.push_back ((static_cast<uint64_t> (static_cast<uint32_t> (reference.size)) << 32)
                          | static_cast<uint64_t> (static_cast<uint32_t> (reference.hash)));
}

// done / total in single precision; 0 when the total is 0, so that no NaN reaches a view.
float progressFraction (uint64_t done, uint64_t total);

// The callback a job hands to an upload or download engine: asks the engine to stop once the job
// should stop, passes the record to the task, then, when `ownFraction` is given, replaces the
// task's progress with the job's own fraction.
norvane::midi_rpc::ProgressCallback makeProgressCallback (FerrinJob& job,
                                                          std::function<float (const norvane::midi_rpc::ProgressInfo&)> ownFraction = {});
