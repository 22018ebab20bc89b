#include "services/key_value_sender.h"

#include "base/log.h"
#include "base/stoppable_thread.h"
#include "services/ferrin_version.h"
#include "services/machine_guid.h"
#include "state/products_url.h"

KeyValueSender::KeyValueSender (std::unique_ptr<HttpClientIfc> c, std::string url)
    : client (std::move (c)),
      baseUrl (url.empty() ? productsUrl.toStdString() : std::move (url)),
      thread ("KeyValueSender", [this] { run(); })
{
}

KeyValueSender::~KeyValueSender()
{
    stop();
}

void KeyValueSender::start()
{
    thread.startThread();
}

void KeyValueSender::send (KeyValueMap map)
{
    {
        const std::lock_guard lock (mutex);
        queue.push_back (std::move (map));
    }
    wake.notify_all();
}

void KeyValueSender::stop()
{
    {
        const std::lock_guard lock (mutex);
        exitRequested = true;
    }
    wake.notify_all();
    client->cancel();
    thread.signalThreadShouldExit();
    thread.waitForThreadToExit (-1);
}

void KeyValueSender::run()
{
    for (;;)
    {
        KeyValueMap map;
        {
            std::unique_lock lock (mutex);
            // Sliced, so that a bare exit signal to the thread ends the wait too.
            while (! exitRequested && queue.empty() && ! thread.threadShouldExit())
                wake.wait_for (lock, std::chrono::milliseconds (exitCheckSliceMs));
            if (exitRequested || thread.threadShouldExit())
                return;
            map = std::move (queue.front());
            queue.pop_front();
        }
        try
        {
            client->get (buildUrl (baseUrl, map));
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
