#pragma once

#include <cstdint>
#include <vector>

#include "device_link/output_stream.h"

// 7-in-8 packing: SysEx data bytes may not have bit 7 set, so each group of up to 7 bytes is
// preceded by a byte holding their top bits (first byte's in bit 6).
int encodeSevenBitGroups (const uint8_t* data, Norvane::AbstractOutputStream& target, int length);

// Unpacks `count` packed bytes; a group that ends early yields fewer bytes.
std::vector<uint8_t> decodeSevenBitGroups (const uint8_t* packed, int count);

// Packs on the fly in chunks of chunkSize unpacked bytes (a multiple of 7 keeps the groups aligned).
class SevenBitEncoderAdapterStream : public Norvane::AbstractOutputStream, public noncopyable
{
public:
    SevenBitEncoderAdapterStream (Norvane::AbstractOutputStream& target, int chunkSize);
    ~SevenBitEncoderAdapterStream() override;

    bool write (uint8_t byte) override;
    bool write (const void* data, int length) override;
    bool flush() override;

private:
    int chunkSize;
    Norvane::AbstractOutputStream* target;
    std::vector<uint8_t> buffer;
};
