#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/http_client_ifc.h"

namespace ferrin::testing
{
// What a fake HTTP client answers and records. The test keeps it while the client is owned by the
// code under test. A get can be held until released; a cancel ends a held get (or, by choice, does
// not, as a transport that ignores it would).
struct FakeService
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string answer;
    std::vector<std::string> urls;
    bool hold = false;
    bool honourCancel = true;
    bool cancelled = false;
    int waiting = 0;
    int returned = 0;
    std::atomic<bool> clientDestroyed { false };

    void setHold (bool held);
    int waitingCount();
    int returnedCount();
    std::vector<std::string> recordedUrls();
};

class FakeClient : public HttpClientIfc
{
public:
    explicit FakeClient (std::shared_ptr<FakeService> service);
    ~FakeClient() override;

    std::string get (const std::string& url) override;
    void cancel() override;

private:
    std::shared_ptr<FakeService> service;
};
} // namespace ferrin::testing
