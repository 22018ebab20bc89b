/*
 * Decides which fault, if any, a received request gets, by counting requests per command id. add()
 * turns an occurrence relative to now into absolute numbers, and next() advances the count and
 * looks for an entry whose range holds it.
 */
#include "testing/device_simulator/fault_plan.h"

#include <algorithm>

namespace ferrin::testing
{
const char* faultKindName (Fault::Kind kind)
{
    switch (kind)
    {
        case Fault::Kind::noAnswer: return "no answer";
        case Fault::Kind::lateAnswer: return "late answer";
        case Fault::Kind::duplicateAnswer: return "duplicate answer";
        case Fault::Kind::handledTwice: return "handled twice";
        case Fault::Kind::wrongSeqNr: return "wrong sequence number";
        case Fault::Kind::truncated: return "truncated";
        case Fault::Kind::oversized: return "oversized";
        case Fault::Kind::badCrc: return "bad CRC";
        case Fault::Kind::refusal: return "refusal";
        case Fault::Kind::portVanishes: return "port vanishes";
    }
    return "?";
}

void FaultPlan::add (uint8_t commandId, Fault fault, int firstOccurrence, int count)
{
    // With 4 requests seen, firstOccurrence 2 and count 3 give first 6 and last 8. Values below 1
    // count as 1.
    const int64_t first = seen[commandId] + std::max (1, firstOccurrence);
    const int64_t last = count == everyOccurrence ? -1 : first + std::max (1, count) - 1;
    entries.push_back ({ commandId, std::move (fault), first, last });
}

void FaultPlan::clear()
{
    entries.clear();
}

std::optional<Fault> FaultPlan::next (uint8_t commandId)
{
    const int64_t occurrence = ++seen[commandId];
    std::optional<Fault> result;
    for (const auto& e : entries)
        if (e.commandId == commandId && occurrence >= e.first && (e.last < 0 || occurrence <= e.last))
        {
            result = e.fault;
            break;
        }
    // An entry expires by count even when an earlier one won this occurrence, so an overlapped
    // fault is not postponed.
    std::erase_if (entries, [&] (const Entry& e) { return e.commandId == commandId && e.last >= 0 && e.last <= occurrence; });
    return result;
}
} // namespace ferrin::testing
