/*
 * Finds a slot's name in the content written to it, and builds content whose name can be found
 * that way.
 */
#include "testing/device_simulator/slot_content_name.h"

#include <algorithm>
#include <cstring>

#include "jobs/device_payload.h"

namespace ferrin::testing
{
namespace
{
// Spelled out as characters, the tags have no terminating 0, so their size is exactly the 4 bytes
// startsWith() takes.
constexpr char sampleBlockTag[] = { 'S', 'A', 'M', 'P' };
constexpr size_t sampleNameOffset = 12;
constexpr size_t sampleNameLength = 16;
constexpr char nameRecordTag[] = { 'N', 'A', 'M', 'E' };

bool startsWith (const std::vector<uint8_t>& data, const char (&tag)[4])
{
    return data.size() >= sizeof (tag) && std::memcmp (data.data(), tag, sizeof (tag)) == 0;
}
} // namespace

std::string slotNameFromContent (const std::vector<uint8_t>& content)
{
    const auto payload = parsePayload (content);
    // Content that is not a complete payload with the right head marker is searched as it stands.
    const bool wrapped = payload.headMarker == payloadHeadMarker && payload.complete;
    const auto& data = wrapped ? payload.data : content;

    if (startsWith (data, sampleBlockTag) && data.size() >= sampleNameOffset + sampleNameLength)
    {
        const auto* name = reinterpret_cast<const char*> (data.data() + sampleNameOffset);
        // A name that fills all 16 bytes has no 0 after it, so the search must stop at the field's
        // end.
        return std::string (name, strnlen (name, sampleNameLength));
    }
    if (startsWith (data, nameRecordTag) && data.size() > sizeof (nameRecordTag))
    {
        // The declared length is cut to what follows it: in 8 bytes of data, a length byte of 10
        // leaves a name of 8 - 4 - 1 = 3 bytes.
        const auto length = std::min<size_t> (data[sizeof (nameRecordTag)], data.size() - sizeof (nameRecordTag) - 1);
        const auto* name = reinterpret_cast<const char*> (data.data() + sizeof (nameRecordTag) + 1);
        return std::string (name, strnlen (name, length));
    }
    return {};
}

std::vector<uint8_t> namedSlotData (const std::string& name, const std::vector<uint8_t>& body)
{
    const auto length = std::min<size_t> (name.size(), 255);
    std::vector<uint8_t> data (nameRecordTag, nameRecordTag + sizeof (nameRecordTag));
    data.push_back (static_cast<uint8_t> (length));
    data.insert (data.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t> (length));
    data.insert (data.end(), body.begin(), body.end());
    return data;
}
} // namespace ferrin::testing
