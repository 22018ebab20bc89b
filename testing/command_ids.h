#pragma once

#include <cstdint>

#include "device_link/messages/all_messages.h"

// Command ids that tests count requests and plan device faults by.
namespace ferrin::testing
{
inline constexpr uint8_t readDirCommand = norvane::MidiRpcFsSampleReadDirRequest::commandId;
inline constexpr uint8_t dataListCommand = norvane::MidiRpcDataListRequest::commandId;
inline constexpr uint8_t sampleDeleteDirCommand = norvane::MidiRpcFsSampleDeleteDirRequest::commandId;
} // namespace ferrin::testing
