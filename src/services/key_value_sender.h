#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/internal_thread.h"
#include "services/http_client_ifc.h"

// Sends key/value maps to the update service as query strings of a GET, one after another on a
// thread of its own, ignoring the answers.
class KeyValueSender
{
public:
    using KeyValueMap = std::map<std::string, std::string>;

    // The address defaults to the release product list.
    explicit KeyValueSender (std::unique_ptr<HttpClientIfc> client, std::string baseUrl = {});
    ~KeyValueSender();

    // The owner starts the thread right after construction; maps sent before wait in the queue.
    void start();

    // Queues the map and returns at once, on any thread.
    void send (KeyValueMap map);

    // Ends the thread: queued maps are dropped and a request in flight is abandoned. Safe to call
    // more than once.
    void stop();

    // The base address, then "?" and "&" between the pairs in the map's order, unescaped.
    static std::string buildUrl (const std::string& baseUrl, const KeyValueMap& map);

private:
    void run();

    const std::unique_ptr<HttpClientIfc> client;
    const std::string baseUrl;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<KeyValueMap> queue;
    bool exitRequested = false;
    InternalThread::EvenMoreInternalThread thread;
};

// The usage ping: product code, version and machine key.
KeyValueSender::KeyValueMap makeUsagePingParameters();
// The same, with "t" for the new state of the update-check switch.
KeyValueSender::KeyValueMap makeUpdateCheckToggleParameters (bool switchedOn);
