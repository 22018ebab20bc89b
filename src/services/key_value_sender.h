#pragma once

#include <map>
#include <memory>
#include <string>

#include "services/http_client_ifc.h"

// Sends key/value maps to the update service as query strings of a GET, one after another on a
// thread of its own, ignoring the answers. The thread is never waited for: a request can sit in a
// name lookup that nothing interrupts, and the owner is torn down on the message thread. What the
// thread uses (the client included) lives until the thread ends.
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

    // Asks the thread to end and returns at once: queued maps are dropped and a request in flight is
    // abandoned (the thread ends when the client lets it go). Safe to call more than once.
    void stop();

    // The base address, then "?" and "&" between the pairs in the map's order, unescaped.
    static std::string buildUrl (const std::string& baseUrl, const KeyValueMap& map);

private:
    struct Shared;
    static void run (const std::shared_ptr<Shared>& shared);

    const std::shared_ptr<Shared> shared;
    bool started = false;
};

// The usage ping: product code, version and machine key.
KeyValueSender::KeyValueMap makeUsagePingParameters();
// The same, with "t" for the new state of the update-check switch.
KeyValueSender::KeyValueMap makeUpdateCheckToggleParameters (bool switchedOn);
