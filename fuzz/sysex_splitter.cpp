// The SysEx job's splitting of a file into messages: every message lies inside the bytes, starts
// with F0, ends with F7 and holds neither in between; messages follow one another without
// overlapping, and together with the skipped bytes they account for every byte.

#include <cstddef>
#include <cstdint>

#include "jobs/sysex_splitter.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SysexSplitter splitter (data, size);
    size_t end = 0;
    size_t inMessages = 0;
    while (const auto span = splitter.next())
    {
        if (span->size < 2 || span->offset < end || span->offset + span->size > size)
            __builtin_trap();
        if (data[span->offset] != 0xF0 || data[span->offset + span->size - 1] != 0xF7)
            __builtin_trap();
        for (size_t i = span->offset + 1; i + 1 < span->offset + span->size; ++i)
            if (data[i] == 0xF0 || data[i] == 0xF7)
                __builtin_trap();
        end = span->offset + span->size;
        inMessages += span->size;
    }
    if (inMessages + splitter.skippedBytes() != size || splitter.next().has_value())
        __builtin_trap();
    return 0;
}
