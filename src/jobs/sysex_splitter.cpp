/*
 * Scans forward from the stored position on each call, counting whatever it passes over as
 * skipped.
 */
#include "jobs/sysex_splitter.h"

#include <algorithm>

namespace
{
constexpr uint8_t startOfSysex = 0xF0;
constexpr uint8_t endOfSysex = 0xF7;
} // namespace

std::optional<SysexSplitter::Span> SysexSplitter::next()
{
    const auto* const end = data + total;
    const auto* start = std::find (data + position, end, startOfSysex);
    skipped += static_cast<size_t> (start - (data + position));

    for (const auto* p = start + (start != end ? 1 : 0); p != end; ++p)
    {
        if (*p == startOfSysex)
        {
            // For 01 F0 02 F0 03 F7, skipped goes from 1 to 3 and the span is offset 3, size 3.
            skipped += static_cast<size_t> (p - start);
            start = p;
        }
        else if (*p == endOfSysex)
        {
            position = static_cast<size_t> (p + 1 - data);
            return Span { static_cast<size_t> (start - data), static_cast<size_t> (p + 1 - start) };
        }
    }

    // An unfinished last message counts as skipped.
    skipped += static_cast<size_t> (end - start);
    position = total;
    return std::nullopt;
}
