#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "device_link/crc32.h"

// Zip archives written byte by byte, so that tests can make the malformed and hostile ones that
// no zip writer produces.
namespace crafted_zip
{
struct Entry
{
    std::string name {};
    std::string content {};
    bool deflate = true;
    std::optional<uint32_t> declaredSize = std::nullopt; // the real size when absent
    bool symbolicLink = false;
    std::optional<uint32_t> declaredCrc = std::nullopt; // the content's own when absent
};

inline void put16 (juce::MemoryOutputStream& out, uint32_t v) { out.writeShort (static_cast<short> (v)); }
inline void put32 (juce::MemoryOutputStream& out, uint32_t v) { out.writeInt (static_cast<int> (v)); }

inline std::string deflateRaw (const std::string& content)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream z (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        z.write (content.data(), content.size());
    }
    return std::string (static_cast<const char*> (compressed.getData()), compressed.getDataSize());
}

struct Written
{
    uint32_t offset, crc, compressedSize, size;
};

// The fields from "version needed" to the extra field's length, alike in both headers.
inline void writeSharedFields (juce::MemoryOutputStream& out, const Entry& e, const Written& w)
{
    put16 (out, 20);
    put16 (out, 0x0800);
    put16 (out, e.deflate ? 8 : 0);
    put16 (out, 0);
    put16 (out, 0x21);
    put32 (out, w.crc);
    put32 (out, w.compressedSize);
    put32 (out, w.size);
    put16 (out, static_cast<uint32_t> (e.name.size()));
    put16 (out, 0);
}

inline Written writeLocal (juce::MemoryOutputStream& out, const Entry& e)
{
    const auto body = e.deflate ? deflateRaw (e.content) : e.content;
    Written w { static_cast<uint32_t> (out.getPosition()),
                e.declaredCrc.value_or (norvane::computeCrc32 (0, e.content.data(), e.content.size())),
                static_cast<uint32_t> (body.size()), e.declaredSize.value_or (static_cast<uint32_t> (e.content.size())) };
    put32 (out, 0x04034b50);
    writeSharedFields (out, e, w);
    out.write (e.name.data(), e.name.size());
    out.write (body.data(), body.size());
    return w;
}

inline void writeCentral (juce::MemoryOutputStream& out, const Entry& e, const Written& w)
{
    put32 (out, 0x02014b50);
    put16 (out, 0x0314);
    writeSharedFields (out, e, w);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, 0);
    put32 (out, e.symbolicLink ? 0xA1FF0000u : 0x81A40000u);
    put32 (out, w.offset);
    out.write (e.name.data(), e.name.size());
}

inline void writeEnd (juce::MemoryOutputStream& out, size_t count, uint32_t directoryStart)
{
    const auto directorySize = static_cast<uint32_t> (out.getPosition()) - directoryStart;
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, static_cast<uint32_t> (count));
    put16 (out, static_cast<uint32_t> (count));
    put32 (out, directorySize);
    put32 (out, directoryStart);
    put16 (out, 0);
}

inline juce::MemoryBlock zip (const std::vector<Entry>& entries)
{
    juce::MemoryOutputStream out;
    std::vector<Written> written;
    for (const auto& e : entries)
        written.push_back (writeLocal (out, e));
    const auto directoryStart = static_cast<uint32_t> (out.getPosition());
    for (size_t i = 0; i < entries.size(); ++i)
        writeCentral (out, entries[i], written[i]);
    writeEnd (out, entries.size(), directoryStart);
    return out.getMemoryBlock();
}

// The archive with one bit flipped in the stored (not deflated) content of one entry, `at` bytes
// into that content, as a bad disk or a broken download leaves it: every size still fits, only the
// CRC-32 tells. The content must occur once in the archive.
inline juce::MemoryBlock withFlippedBit (juce::MemoryBlock archive, const std::string& storedContent, size_t at)
{
    const auto* begin = static_cast<const char*> (archive.getData());
    const auto* end = begin + archive.getSize();
    const auto* found = std::search (begin, end, storedContent.begin(), storedContent.end());
    if (found != end && at < storedContent.size())
        archive[static_cast<int> (found - begin + static_cast<std::ptrdiff_t> (at))] ^= 0x10;
    return archive;
}

// One compressed body that `count` directory records all point at, under names of their own.
inline juce::MemoryBlock sharedBodyZip (const Entry& body, int count)
{
    juce::MemoryOutputStream out;
    const auto w = writeLocal (out, body);
    const auto directoryStart = static_cast<uint32_t> (out.getPosition());
    for (int i = 0; i < count; ++i)
    {
        const Entry named { "copy" + std::to_string (i) + ".bin", {}, body.deflate };
        writeCentral (out, named, w);
    }
    writeEnd (out, static_cast<size_t> (count), directoryStart);
    return out.getMemoryBlock();
}
} // namespace crafted_zip
