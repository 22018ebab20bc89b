// Arbitrary bytes into the SysEx receive path and into every field reader.
#include <cstddef>
#include <cstdint>

#include "device_link/midi_rpc_message.h"
#include "device_link/sysex_frame.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    norvane::midi_rpc::receiveSysexFrames (data, static_cast<int> (size));

    // The same bytes as an unpacked message, read by a sequence of field types the input chooses.
    std::vector<uint8_t> bytes (data, data + size);
    auto message = norvane::createGenericRpcMessage (bytes);
    if (message == nullptr)
        return 0;
    for (size_t i = 0; i < size && message->remaining() > 0; ++i)
    {
        switch (data[i] % 9)
        {
            case 0: message->readUInt8(); break;
            case 1: message->readBool(); break;
            case 2: message->readUInt16(); break;
            case 3: message->readUInt32(); break;
            case 4: message->readInt32(); break;
            case 5: message->readUInt64(); break;
            case 6: message->readInt64(); break;
            case 7: message->readCString(); break;
            case 8: message->readBlock (message->readInt32()); break;
        }
    }
    return 0;
}
