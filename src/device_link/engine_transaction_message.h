#pragma once

#include <cstdint>
#include <memory>

#include "device_link/am_async_data_header.h"
#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// The concrete message a complete engine transaction carries (decoded first when its LZ4 flag is
// set), or nothing, with an error line. exceededLimit tells a frame that decodes beyond the size
// limit apart, which ends the connection.
std::shared_ptr<MidiRpcMessage> messageFromTransaction (const AmAsyncDataHeader& header, const uint8_t* payload, int length,
                                                        bool& exceededLimit);
} // namespace norvane::midi_rpc
