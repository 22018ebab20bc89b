// Verifying a 64 MiB data-slot payload beside zlib's crc32 over the same bytes.
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "jobs/device_payload.h"

namespace
{
// Measures verifyPayload against a bare crc32 call on one shared block, which is built on first
// use and kept for the whole process. Both benchmarks fetch the block before their loops, so
// building it is not timed.
constexpr size_t dataBytes = size_t (64) << 20;

const std::vector<uint8_t>& payload()
{
    static const auto block = [] {
        std::vector<uint8_t> data (dataBytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t> (i * 2654435761u >> 13);
        return buildDevicePayload (data);
    }();
    return block;
}

void BM_VerifyPayload (benchmark::State& state)
{
    const auto& block = payload();
    for (auto _ : state)
        benchmark::DoNotOptimize (verifyPayload (block));
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * dataBytes));
}

void BM_ZlibCrc32 (benchmark::State& state)
{
    const auto& block = payload();
    // Skips the header so that zlib reads just the data bytes.
    for (auto _ : state)
        benchmark::DoNotOptimize (crc32 (0xFFFFFFFF, block.data() + payloadHeaderSize, static_cast<uInt> (dataBytes)));
    // Both benchmarks count the data without the header, which keeps their throughput figures
    // comparable.
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * dataBytes));
}
} // namespace

BENCHMARK (BM_ZlibCrc32)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VerifyPayload)->Unit (benchmark::kMillisecond);
