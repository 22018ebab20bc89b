#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/limits.h"
#include "services/http_client_ifc.h"

// HTTP GET over the framework's curl transport with the limits curl is not given by default: a
// connection time-out, an overall deadline, a body cap, and redirects followed here (each target
// checked by the address rule) rather than by curl, which would follow https to plain http.
// Only a status of 200 yields a body. Several threads may use one client at once.
class HttpClient : public HttpClientIfc
{
public:
    struct Options
    {
        int connectTimeoutMs = 10000;
        int deadlineMs = 30000;
        size_t maxBodyBytes = ferrin::limits::httpAnswerBytes;
        int maxRedirects = 3;
    };

    HttpClient();
    explicit HttpClient (Options options);
    ~HttpClient() override;

    std::string get (const std::string& url) override;
    void cancel() override;

    // Waits until no client of the process is inside a request. Requests are abandoned without
    // waiting, and one may sit in a name lookup for long; a thread still inside the transport when
    // the process runs its static destructors would use the framework's destroyed transport state.
    // False when some request still runs after the time.
    [[nodiscard]] static bool waitForEveryRequestToEnd (int timeoutMs);

private:
    // One get: the stream it is reading (guarded by the mutex) and whether it was given up.
    struct Request
    {
        std::chrono::steady_clock::time_point deadline;
        juce::WebInputStream* stream = nullptr;
        bool givenUp = false;
        bool cancelling = false; // the guard is cancelling the stream, outside the mutex
        bool done = false;
    };

    enum class Step
    {
        body,
        redirect,
        failed
    };

    struct Fetched
    {
        Step step = Step::failed;
        std::string text; // the body, or the redirect's target
    };

    std::string fetchFollowingRedirects (std::string url, Request& request);
    Fetched fetchOnce (const std::string& url, Request& request);
    [[nodiscard]] bool attach (Request& request, juce::WebInputStream* stream);
    void giveUp (std::unique_lock<std::mutex>& lock, Request& request);

    const Options options;
    std::mutex mutex;
    std::condition_variable finished;
    bool cancelled = false;
    std::vector<Request*> requests;
};
