// The CPU a backup archive's deflate costs, per archive of the backup benchmark's size (an 8 MiB
// payload and eight 1 MiB samples), on one thread: the chained libdeflate pieces the writer makes
// beside the zlib level-5 pieces of the writer it replaced, kept here as the baseline. Each
// zlib piece starts from the 32 KiB of input before it and ends with a sync flush, as that writer
// did. Two kinds of sample: the backup benchmark's ramps and recording-like audio (a decaying
// tone with noise). "cpu_s" is the thread's CPU per archive; "ratio" is the compressed size.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#include "jobs/chained_deflate.h"
#include "jobs/zip_archive_writer.h"

namespace
{
constexpr int level = 5;
constexpr size_t payloadBytes = 8u << 20;
constexpr int sampleCount = 8;
constexpr size_t sampleBytes = 1u << 20;
constexpr size_t windowBytes = 32768;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

std::vector<uint8_t> rampSample (int index)
{
    std::vector<uint8_t> bytes (sampleBytes);
    for (size_t v = 0; v < bytes.size() / 2; ++v)
    {
        const auto value = static_cast<int16_t> ((static_cast<int> (v) * (31 + index)) % 65536 - 32768);
        bytes[2 * v] = static_cast<uint8_t> (value & 0xff);
        bytes[2 * v + 1] = static_cast<uint8_t> ((value >> 8) & 0xff);
    }
    return bytes;
}

std::vector<uint8_t> recordingLikeSample (int index)
{
    std::mt19937 random (static_cast<unsigned> (index + 1));
    std::normal_distribution<double> noise (0.0, 300.0);
    std::vector<uint8_t> bytes (sampleBytes);
    const auto frequency = 110.0 * (1 + index);
    for (size_t v = 0; v < bytes.size() / 2; ++v)
    {
        const auto t = static_cast<double> (v / 2) / 48000.0;
        const auto tone = 20000.0 * std::exp (-t * 0.8) * std::sin (2.0 * M_PI * frequency * t);
        const auto value = static_cast<int16_t> (std::clamp (tone + noise (random), -32768.0, 32767.0));
        bytes[2 * v] = static_cast<uint8_t> (value & 0xff);
        bytes[2 * v + 1] = static_cast<uint8_t> ((value >> 8) & 0xff);
    }
    return bytes;
}

std::vector<std::vector<uint8_t>> archiveEntries (bool recordingLike)
{
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < sampleCount; ++i)
        entries.push_back (recordingLike ? recordingLikeSample (i) : rampSample (i));
    std::vector<uint8_t> payload (payloadBytes);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t> (i * 131 + (i >> 12));
    entries.push_back (std::move (payload));
    return entries;
}

// One piece as the zlib writer deflated it; its compressed size, or 0 on failure.
size_t zlibPiece (const uint8_t* data, size_t dictionarySize, size_t size, bool last, std::vector<uint8_t>& out)
{
    z_stream stream {};
    if (deflateInit2 (&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    if (dictionarySize > 0 && deflateSetDictionary (&stream, data - dictionarySize, static_cast<uInt> (dictionarySize)) != Z_OK)
    {
        deflateEnd (&stream);
        return 0;
    }
    out.resize (deflateBound (&stream, static_cast<uLong> (size)) + 64);
    stream.next_in = const_cast<Bytef*> (data);
    stream.avail_in = static_cast<uInt> (size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt> (out.size());
    const auto result = deflate (&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const auto written = out.size() - stream.avail_out;
    deflateEnd (&stream);
    return (last ? result == Z_STREAM_END : result == Z_OK) ? written : 0;
}

template <typename DeflatePiece>
void deflateArchive (benchmark::State& state, bool recordingLike, DeflatePiece deflatePiece)
{
    const auto entries = archiveEntries (recordingLike);
    std::vector<uint8_t> out;
    double cpu = 0.0;
    size_t input = 0, output = 0;
    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        for (const auto& entry : entries)
            for (size_t at = 0; at < entry.size(); at += ZipArchiveWriter::pieceBytes)
            {
                const auto size = std::min (ZipArchiveWriter::pieceBytes, entry.size() - at);
                const auto written = deflatePiece (entry.data(), at, size, at + size == entry.size(), out);
                if (written == 0)
                    state.SkipWithError ("a piece could not be deflated");
                input += size;
                output += written;
            }
        cpu += threadCpuSeconds() - start;
    }
    state.counters["cpu_s"] = cpu / static_cast<double> (state.iterations());
    state.counters["ratio"] = static_cast<double> (output) / static_cast<double> (input);
}

void zlibBaseline (benchmark::State& state, bool recordingLike)
{
    deflateArchive (state, recordingLike, [] (const uint8_t* entry, size_t at, size_t size, bool last, std::vector<uint8_t>& out) {
        const auto dictionary = std::min (at, windowBytes);
        return zlibPiece (entry + at, dictionary, size, last, out);
    });
}

void chainedLibdeflate (benchmark::State& state, bool recordingLike)
{
    deflateArchive (state, recordingLike, [] (const uint8_t* entry, size_t at, size_t size, bool last, std::vector<uint8_t>& out) {
        out.resize (chainedPieceBound (size));
        return deflateChainedPiece (entry + at, size, level, last, out.data(), out.size());
    });
}
} // namespace

BENCHMARK_CAPTURE (zlibBaseline, ramps, false)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (chainedLibdeflate, ramps, false)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (zlibBaseline, recording_like, true)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (chainedLibdeflate, recording_like, true)->Unit (benchmark::kMillisecond)->Iterations (3);
