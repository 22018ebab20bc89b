// Packing and unpacking a 32 KiB message beside memcpy, and the CRC beside zlib's crc32.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "device_link/crc32.h"
#include "device_link/seven_bit_codec.h"

namespace
{
// 32768 bytes make 4681 groups of seven with one byte left over, so the packing runs also meet a
// short last group.
constexpr int messageBytes = 32 * 1024;

std::vector<uint8_t> makeMessage()
{
    std::vector<uint8_t> bytes (messageBytes);
    // Each byte is bits 13 to 20 of the product, so every run gets the same bytes and many have
    // the top bit set: i = 1 gives 187 (0xBB).
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> (i * 2654435761u >> 13);
    return bytes;
}

void BM_Memcpy (benchmark::State& state)
{
    const auto in = makeMessage();
    std::vector<uint8_t> out (in.size());
    for (auto _ : state)
    {
        std::memcpy (out.data(), in.data(), in.size());
        benchmark::DoNotOptimize (out.data());
        // Without the escaped pointer and this barrier the compiler could drop a copy that nobody
        // reads.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (state.iterations() * messageBytes);
}

void BM_Pack (benchmark::State& state)
{
    const auto in = makeMessage();
    std::vector<uint8_t> out;
    // Room for eight bytes per seven plus a margin, 37457 here, so that growing the vector stays
    // out of the timed loop; clear() empties it between iterations.
    out.reserve (in.size() * 8 / 7 + 8);
    Norvane::VectorOutputStream stream (&out);
    for (auto _ : state)
    {
        out.clear();
        encodeSevenBitGroups (in.data(), stream, messageBytes);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetBytesProcessed (state.iterations() * messageBytes);
}

void BM_PackThroughAdapter (benchmark::State& state)
{
    const auto in = makeMessage();
    std::vector<uint8_t> out;
    out.reserve (in.size() * 8 / 7 + 8);
    Norvane::VectorOutputStream stream (&out);
    for (auto _ : state)
    {
        out.clear();
        SevenBitEncoderAdapterStream adapter (stream, 896);
        adapter.write (in.data(), messageBytes);
        // Flushed inside the loop so that whatever the adapter still holds is counted too.
        adapter.flush();
        benchmark::DoNotOptimize (out.data());
    }
    state.SetBytesProcessed (state.iterations() * messageBytes);
}

void BM_Unpack (benchmark::State& state)
{
    const auto in = makeMessage();
    std::vector<uint8_t> packed;
    Norvane::VectorOutputStream stream (&packed);
    // Packed once before the loop; only the decoding is timed.
    encodeSevenBitGroups (in.data(), stream, messageBytes);
    for (auto _ : state)
    {
        auto out = decodeSevenBitGroups (packed.data(), static_cast<int> (packed.size()));
        benchmark::DoNotOptimize (out.data());
    }
    // Counts the unpacked bytes, not the longer packed input, so the rate compares directly with
    // memcpy's and the packing's.
    state.SetBytesProcessed (state.iterations() * messageBytes);
}

void BM_ComputeCrc32 (benchmark::State& state)
{
    const auto in = makeMessage();
    for (auto _ : state)
        benchmark::DoNotOptimize (norvane::computeCrc32 (0xFFFFFFFF, in.data(), in.size()));
    state.SetBytesProcessed (state.iterations() * messageBytes);
}

void BM_ZlibCrc32 (benchmark::State& state)
{
    const auto in = makeMessage();
    // Same seed and bytes as the run above, but the results are only kept alive, not compared:
    // this measures speed, not agreement.
    for (auto _ : state)
        benchmark::DoNotOptimize (crc32 (0xFFFFFFFF, in.data(), static_cast<uInt> (in.size())));
    state.SetBytesProcessed (state.iterations() * messageBytes);
}
} // namespace

BENCHMARK (BM_Memcpy);
BENCHMARK (BM_Pack);
BENCHMARK (BM_PackThroughAdapter);
BENCHMARK (BM_Unpack);
BENCHMARK (BM_ComputeCrc32);
BENCHMARK (BM_ZlibCrc32);
