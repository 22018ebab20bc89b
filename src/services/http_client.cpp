#include "services/http_client.h"

#include <algorithm>
#include <thread>

#include "base/utf8_text.h"
#include "services/http_address_rule.h"

namespace
{
// Requests of every client, counted while they use the transport.
struct RequestsInFlight
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

RequestsInFlight& requestsInFlight()
{
    // Never destroyed: threads still in a request at exit must find it.
    static auto* const instance = new RequestsInFlight();
    return *instance;
}

// Counts one request for as long as it lives.
struct CountedRequest
{
    CountedRequest()
    {
        const std::lock_guard lock (requestsInFlight().mutex);
        ++requestsInFlight().count;
    }
    ~CountedRequest()
    {
        {
            const std::lock_guard lock (requestsInFlight().mutex);
            --requestsInFlight().count;
        }
        requestsInFlight().changed.notify_all();
    }
    JUCE_DECLARE_NON_COPYABLE (CountedRequest)
};

// As the framework's text reader does: a byte-order mark selects UTF-16, anything else is UTF-8;
// what a server sends that is not valid text comes out as U+FFFD.
std::string bodyAsUtf8 (const std::string& bytes)
{
    return textOfFileBytes (bytes.data(), bytes.size()).toStdString();
}
} // namespace

bool HttpClient::waitForEveryRequestToEnd (int timeoutMs)
{
    auto& inFlight = requestsInFlight();
    std::unique_lock lock (inFlight.mutex);
    return inFlight.changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&inFlight] { return inFlight.count == 0; });
}

HttpClient::HttpClient() : HttpClient (Options {}) {}

HttpClient::HttpClient (Options o) : options (o) {}

HttpClient::~HttpClient()
{
    cancel();
}

void HttpClient::cancel()
{
    {
        const std::lock_guard lock (mutex);
        cancelled = true;
        for (auto* request : requests)
            request->givenUp = true;
    }
    // Each request's guard ends its transfer: ending it here could block the caller (the message
    // thread, at quit) for as long as a name lookup takes, since curl joins its resolver thread.
    finished.notify_all();
}

// On the request's guard thread, with the mutex locked. Cancelling ends curl's transfer; the reading
// thread notices within one of the transport's waits (under a second). The cancel itself may take as
// long as a name lookup, so the mutex is let go meanwhile: the stream stays attached (and alive)
// until the cancel is over, since detaching waits for it.
void HttpClient::giveUp (std::unique_lock<std::mutex>& lock, Request& request)
{
    request.givenUp = true;
    if (request.stream == nullptr)
        return;
    auto* stream = request.stream;
    request.cancelling = true;
    lock.unlock();
    stream->cancel();
    lock.lock();
    request.cancelling = false;
    finished.notify_all();
}

bool HttpClient::attach (Request& request, juce::WebInputStream* stream)
{
    std::unique_lock lock (mutex);
    finished.wait (lock, [&request] { return ! request.cancelling; });
    request.stream = stream;
    return ! request.givenUp;
}

std::string HttpClient::get (const std::string& url)
{
    const CountedRequest counted;
    Request request;
    request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (options.deadlineMs);
    {
        const std::lock_guard lock (mutex);
        if (cancelled)
            return {};
        requests.push_back (&request);
    }

    // curl is given no overall limit by the framework, and a read blocks until its buffer is full or
    // the transfer ends, so the deadline is kept from outside.
    std::thread deadlineGuard ([this, &request] {
        std::unique_lock lock (mutex);
        finished.wait_until (lock, request.deadline, [&request] { return request.done || request.givenUp; });
        if (! request.done)
            giveUp (lock, request);
    });

    auto body = fetchFollowingRedirects (url, request);

    {
        const std::lock_guard lock (mutex);
        request.done = true;
        requests.erase (std::remove (requests.begin(), requests.end(), &request), requests.end());
    }
    finished.notify_all();
    deadlineGuard.join();
    return body;
}

std::string HttpClient::fetchFollowingRedirects (std::string url, Request& request)
{
    if (! isAllowedHttpAddress (url))
        return {};

    for (int redirects = 0;; ++redirects)
    {
        auto fetched = fetchOnce (url, request);
        if (fetched.step == Step::body)
            return bodyAsUtf8 (fetched.text);
        if (fetched.step == Step::failed || redirects >= options.maxRedirects || ! isAllowedRedirect (url, fetched.text))
            return {};
        url = std::move (fetched.text);
    }
}

HttpClient::Fetched HttpClient::fetchOnce (const std::string& url, Request& request)
{
    // Taken as written: the framework's parsing would re-encode the query of an address built here.
    juce::WebInputStream stream (juce::URL::createWithoutParsing (juce::String::fromUTF8 (url.c_str())), false);
    stream.withConnectionTimeout (options.connectTimeoutMs).withNumRedirectsToFollow (0);

    struct Detach
    {
        HttpClient& client;
        Request& request;
        ~Detach() { (void) client.attach (request, nullptr); } // the request ends: given up or not
    } detach { *this, request };

    if (! attach (request, &stream) || ! stream.connect (nullptr))
        return {};

    const int status = stream.getStatusCode();
    if (isRedirectStatus (status))
    {
        const auto location = stream.getResponseHeaders()["Location"].trim().toStdString();
        if (auto target = resolveRedirectTarget (url, location))
            return { Step::redirect, std::move (*target) };
        return {};
    }
    if (status != 200)
        return {};

    const auto declaredLength = stream.getTotalLength();
    if (declaredLength > static_cast<juce::int64> (options.maxBodyBytes))
        return {};

    std::string body;
    char chunk[16384];
    for (;;)
    {
        const int got = stream.read (chunk, sizeof (chunk));
        if (got <= 0)
            break;
        body.append (chunk, static_cast<size_t> (got));
        if (body.size() > options.maxBodyBytes)
            return {};
    }

    // The stream is only asked about errors under the mutex, and not while it is being cancelled, since
    // a cancel from another thread changes what that question reads.
    std::unique_lock lock (mutex);
    finished.wait (lock, [&request] { return ! request.cancelling; });
    if (request.givenUp || stream.isError())
        return {};
    return { Step::body, std::move (body) };
}
