/*
 * Appends each request and then drops from the front while over budget, so a request larger than
 * the whole budget is still counted but empties the log, itself included.
 */
#include "testing/device_simulator/request_log.h"

namespace ferrin::testing
{
void RequestLog::add (LoggedRequest request, size_t budgetBytes)
{
    ++counts[request.id];
    keptBytes += footprint (request);
    requests.push_back (std::move (request));
    while (! requests.empty() && keptBytes > budgetBytes)
    {
        keptBytes -= footprint (requests.front());
        requests.pop_front();
    }
}

void RequestLog::clear()
{
    requests.clear();
    keptBytes = 0;
    counts.fill (0);
}
} // namespace ferrin::testing
