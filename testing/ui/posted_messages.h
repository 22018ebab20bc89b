#pragma once

namespace ferrin::testing
{
// Runs the message loop until every message posted before the call has been handled (a marker
// posted last has run): what an asynchronous updater or callAsync queued has been delivered,
// and nothing that was not queued will be. False only when the loop hangs.
bool runPostedMessages();
} // namespace ferrin::testing
