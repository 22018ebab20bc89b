#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "testing/device_simulator/fault_plan.h"

namespace ferrin::testing
{
// One request as the device received it.
struct LoggedRequest
{
    uint8_t id = 0;
    uint16_t seqNr = 0;
    std::vector<uint8_t> bytes; // the whole message, header included
    std::optional<Fault::Kind> fault;
    bool answered = false; // false for unsupported commands and for faults that drop the answer
};

// The requests the device received, oldest first, held within a memory budget: once the kept
// requests (their bytes and records) would exceed it, the oldest go, so that a device that runs for
// hours and takes gigabytes holds steady memory. The count per command covers every request since
// the last clear, kept or not. Not locked (the simulator guards it).
class RequestLog
{
public:
    void add (LoggedRequest request, size_t budgetBytes);
    const std::deque<LoggedRequest>& kept() const { return requests; }
    bool empty() const { return requests.empty(); }
    int count (uint8_t commandId) const { return counts[commandId]; }
    void clear();

    // What a request costs the budget.
    static size_t footprint (const LoggedRequest& request) { return sizeof (LoggedRequest) + request.bytes.size(); }

private:
    std::deque<LoggedRequest> requests;
    size_t keptBytes = 0;
    std::array<int, 256> counts {};
};
} // namespace ferrin::testing
