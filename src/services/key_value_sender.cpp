/*
 * Feeds key/value maps to a client's GET from a single detached worker. Callers and the worker
 * meet only in a reference-counted state block: send appends to its queue and wakes the worker,
 * which takes one map at a time and turns it into a URL. Stopping is final, as the exit flag is
 * never cleared.
 */
#include "services/key_value_sender.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <juce_core/juce_core.h>

#include "base/log.h"
#include "services/ferrin_version.h"
#include "services/machine_guid.h"
#include "state/products_url.h"

// The mutex guards queue and exitRequested. The client pointer and the address are const and set
// before the worker exists, so both sides read them without it.
struct KeyValueSender::Shared
{
    Shared (std::unique_ptr<HttpClientIfc> c, std::string url) : client (std::move (c)), baseUrl (std::move (url)) {}

    const std::unique_ptr<HttpClientIfc> client;
    const std::string baseUrl;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<KeyValueMap> queue;
    bool exitRequested = false;
};

KeyValueSender::KeyValueSender (std::unique_ptr<HttpClientIfc> c, std::string url)
    : shared (std::make_shared<Shared> (std::move (c), url.empty() ? productsUrl.toStdString() : std::move (url)))
{
}

KeyValueSender::~KeyValueSender()
{
    stop();
}

void KeyValueSender::start()
{
    jassert (! started);
    if (std::exchange (started, true))
        return;
    // The thread captures its own reference to the state and not this, which may be gone while a
    // request still runs.
    std::thread ([s = shared] {
        juce::Thread::setCurrentThreadName ("KeyValueSender");
        run (s);
    }).detach();
}

void KeyValueSender::send (KeyValueMap map)
{
    {
        const std::lock_guard lock (shared->mutex);
        if (shared->exitRequested)
            return;
        shared->queue.push_back (std::move (map));
    }
    shared->wake.notify_all();
}

void KeyValueSender::stop()
{
    {
        const std::lock_guard lock (shared->mutex);
        shared->exitRequested = true;
        shared->queue.clear();
    }
    shared->wake.notify_all();
    shared->client->cancel();
}

void KeyValueSender::run (const std::shared_ptr<Shared>& shared)
{
    for (;;)
    {
        KeyValueMap map;
        {
            std::unique_lock lock (shared->mutex);
            shared->wake.wait (lock, [&shared] { return shared->exitRequested || ! shared->queue.empty(); });
            if (shared->exitRequested)
                return;
            // Taken out under the lock but sent after its release, so a slow request does not hold
            // up send or stop.
            map = std::move (shared->queue.front());
            shared->queue.pop_front();
        }
        try
        {
            shared->client->get (buildUrl (shared->baseUrl, map));
        }
        catch (const std::exception& e)
        {
            // The answer is ignored anyway; the thread must stay up for the maps that follow.
            ferrin::log::warn ("Usage ping failed: {}", e.what());
        }
    }
}

std::string KeyValueSender::buildUrl (const std::string& base, const KeyValueMap& map)
{
    // With base "u", the pairs a=fe and v=1 give "u?a=fe&v=1"; an empty map leaves the base as it
    // is.
    auto url = base;
    char separator = '?';
    for (const auto& [key, value] : map)
    {
        url += separator;
        url += key + "=" + value;
        separator = '&';
    }
    return url;
}

KeyValueSender::KeyValueMap makeUsagePingParameters()
{
    return { { "a", "fe" }, { "h", hashMachineGuid (getMachineGuid()) }, { "v", ferrin::shownVersion } };
}

KeyValueSender::KeyValueMap makeUpdateCheckToggleParameters (bool switchedOn)
{
    auto map = makeUsagePingParameters();
    map.emplace ("t", std::string (1, switchedOn ? '1' : '0'));
    return map;
}
