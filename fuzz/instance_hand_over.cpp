// Arbitrary bytes as a hand-over message from another launch, then the unquoting of what it
// carries; and arbitrary text as one path through the whole hand-over, which must give it back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "services/instance_hand_over.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto text = HandOver::decode (data, size))
    {
        const auto path = unquoteCommandLine (*text);
        if (path.length() > text->length())
            std::abort();
    }

    // The bytes after a header of their own length: the framing accepts every valid path.
    std::vector<uint8_t> framed { static_cast<uint8_t> (size >> 24), static_cast<uint8_t> (size >> 16), static_cast<uint8_t> (size >> 8),
                                  static_cast<uint8_t> (size) };
    framed.insert (framed.end(), data, data + size);
    if (const auto path = HandOver::decode (framed.data(), framed.size()))
    {
        const auto message = HandOver::encode (commandLineFromArguments ({ *path }));
        const auto handed = HandOver::decode (message.data(), message.size());
        if (path->getNumBytesAsUTF8() + 2 <= HandOver::maxTextBytes && (! handed || unquoteCommandLine (*handed) != *path))
            std::abort();
    }
    return 0;
}
