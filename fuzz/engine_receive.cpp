// Arbitrary bytes into the engine socket's receive path: packet headers, chunk reassembly, LZ4
// decoding and the message factory, as the reader thread runs them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_link/async_transaction_receiver.h"
#include "device_link/engine_transaction_message.h"
#include "device_link/ipc_socket.h"

using namespace norvane::midi_rpc;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    AsyncTransactionReceiver receiver;
    receiver.setTransactionCallback ([] (uint8_t, const AmAsyncDataHeader& header, const uint8_t* payload, int length) {
        bool exceeded = false;
        if (auto message = messageFromTransaction (header, payload, length, exceeded))
            message->readCString();
    });

    // The first byte chooses: the bytes as the socket stream (packet headers included), or as
    // packets each preceded by a two-byte length, which reaches the chunk rules without a magic.
    const bool rawStream = (data[0] & 1) != 0;
    size_t pos = 1;
    std::vector<uint8_t> packet;
    while (pos < size)
    {
        size_t length = 0;
        if (rawStream)
        {
            if (size - pos < IpcSocket::headerSize)
                break;
            int32_t declared = 0;
            const int result = IpcSocket::decodeHeader (data + pos, declared);
            pos += IpcSocket::headerSize;
            if (result == IpcSocket::connectionFailed)
                break;
            if (result != IpcSocket::packetRead)
                continue;
            length = static_cast<size_t> (declared);
        }
        else
        {
            if (size - pos < 2)
                break;
            length = static_cast<size_t> ((data[pos] << 8) | data[pos + 1]);
            pos += 2;
        }
        const size_t take = std::min (size - pos, length);
        packet.assign (data + pos, data + pos + take);
        pos += take;
        (void) receiver.handleAsyncData (packet.data(), static_cast<int> (packet.size())); // any input: refused or not
        if (receiver.limitExceeded())
            break;
    }
    return 0;
}
