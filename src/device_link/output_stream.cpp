/*
 * Appends message bytes to a vector, singly or as a block. The base class's block write goes
 * through the single-byte one, so a subclass must supply only that and flush().
 */
#include "device_link/output_stream.h"

namespace Norvane
{
bool AbstractOutputStream::write (const void* data, int length)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    for (int i = 0; i < length; ++i)
        if (! write (bytes[i]))
            return false;
    return true;
}

bool VectorOutputStream::write (uint8_t byte)
{
    target->push_back (byte);
    return true;
}

bool VectorOutputStream::write (const void* data, int length)
{
    if (length > 0)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        target->insert (target->end(), bytes, bytes + length);
    }
    return true;
}
} // namespace Norvane
