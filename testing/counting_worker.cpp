/*
 * Tallies requests by id and forwards them to the wrapped worker.
 */
#include "testing/counting_worker.h"

namespace ferrin::testing
{
CountingWorker::CountingWorker (std::unique_ptr<norvane::midi_rpc::CommunicationWorkerIfc> worker) : inner (std::move (worker)) {}

bool CountingWorker::invoke (std::shared_ptr<norvane::MidiRpcMessage> request, std::function<void (norvane::MidiRpcMessage&)> callback)
{
    // Counted first, since the request is moved away below; one the inner worker refuses counts
    // too.
    if (request != nullptr)
        ++counts[request->id];
    return inner->invoke (std::move (request), std::move (callback));
}
} // namespace ferrin::testing
