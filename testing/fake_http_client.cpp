/*
 * Serves gets from canned state that the test and the client share under one mutex. A get records
 * its URL, waits on the condition variable while held, then counts itself returned; setHold and
 * cancel change flags and wake it.
 */
#include "testing/fake_http_client.h"

namespace ferrin::testing
{
void FakeService::setHold (bool held)
{
    {
        const std::lock_guard lock (mutex);
        hold = held;
    }
    changed.notify_all();
}

int FakeService::waitingCount()
{
    const std::lock_guard lock (mutex);
    return waiting;
}

int FakeService::returnedCount()
{
    const std::lock_guard lock (mutex);
    return returned;
}

std::vector<std::string> FakeService::recordedUrls()
{
    const std::lock_guard lock (mutex);
    return urls;
}

FakeClient::FakeClient (std::shared_ptr<FakeService> s) : service (std::move (s)) {}

FakeClient::~FakeClient()
{
    service->clientDestroyed = true;
}

std::string FakeClient::get (const std::string& url)
{
    std::unique_lock lock (service->mutex);
    service->urls.push_back (url);
    ++service->waiting;
    // Call with the mutex held. Nothing here resets cancelled, so later gets also come back empty
    // while honourCancel is set.
    const auto abandoned = [this] { return service->cancelled && service->honourCancel; };
    // Bounded, so that a fault in the code under test cannot hang the run.
    service->changed.wait_for (lock, std::chrono::seconds (30), [&] { return ! service->hold || abandoned(); });
    --service->waiting;
    ++service->returned;
    service->changed.notify_all();
    // The result is copied before the lock's destructor releases the mutex.
    return abandoned() ? std::string() : service->answer;
}

void FakeClient::cancel()
{
    {
        const std::lock_guard lock (service->mutex);
        service->cancelled = true;
    }
    service->changed.notify_all();
}
} // namespace ferrin::testing
