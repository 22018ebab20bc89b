/*
 * Keeps, for each unit, the calls that close its abandoned transfers, and runs them when that unit
 * is reached again. closeOn takes the unit's list out under the lock, runs the calls without it
 * and puts back those that return false.
 */
#include "device_api/unclosed_transfers.h"

#include "base/log.h"

namespace norvane::midi_rpc
{
void UnclosedTransfers::keep (const std::string& unit, Closing closing)
{
    const std::lock_guard<std::mutex> hold (lock);
    byUnit[unit].push_back (std::move (closing));
}

void UnclosedTransfers::closeOn (const std::string& unit, RpcDevice& device)
{
    std::vector<Closing> pending;
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (const auto found = byUnit.find (unit); found != byUnit.end())
        {
            // Moved out and erased under one lock, so a second closeOn running at the same time
            // cannot send the same closing twice.
            pending = std::move (found->second);
            byUnit.erase (found);
        }
    }
    if (pending.empty())
        return;
    // Sent without the lock: each is a device call that may wait for its answer.
    ferrin::log::info ("Closing {} transfer(s) that a lost connection left open on the device", pending.size());
    std::vector<Closing> unanswered;
    for (auto& closing : pending)
        if (! closing (device))
            unanswered.push_back (std::move (closing));
    if (unanswered.empty())
        return;
    const std::lock_guard<std::mutex> hold (lock);
    // The entry was erased above: this creates it anew, or joins closings that keep has added
    // meanwhile.
    auto& kept = byUnit[unit];
    kept.insert (kept.end(), std::make_move_iterator (unanswered.begin()), std::make_move_iterator (unanswered.end()));
}
} // namespace norvane::midi_rpc
