/*
 * Runs each update check on a detached thread, which fetches the product list, stores the raw
 * answer, compares versions and calls the listeners. What a check uses sits in a Shared object
 * owned jointly by the checker and its running threads, so a check may outlive the checker. A
 * check holds checkMutex throughout and takes answerMutex, then listenerMutex, one after the other
 * inside it. Destruction first shuts off the listeners, then cancels the request, and only then
 * waits.
 */
#include "services/update_checker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "base/thread_checks.h"
#include "state/products_url.h"

struct UpdateChecker::Shared
{
    explicit Shared (std::unique_ptr<HttpClientIfc> c) : client (std::move (c)) {}

    std::unique_ptr<HttpClientIfc> client;

    // Held across the request, so that overlapping checks ask the service one after another and
    // store their answers in that order. Never taken on the message thread.
    std::mutex checkMutex;

    // The checker's mutex: the answer is stored and parsed under it, never fetched under it.
    mutable std::mutex answerMutex;
    std::string lastAnswer;

    // Listener calls run under this, so that once closing is set no call runs or follows.
    std::mutex listenerMutex;
    juce::ListenerList<Listener> listeners;
    bool closing = false;
    std::atomic<bool> abandoned { false };

    std::mutex runningMutex;
    std::condition_variable allEnded;
    int running = 0;
};

namespace
{
UpdateChecker::Options withDefaultAddresses (UpdateChecker::Options options)
{
    if (options.releaseUrl.isEmpty())
        options.releaseUrl = productsUrl;
    if (options.prereleaseUrl.isEmpty())
        options.prereleaseUrl = productsUrlPrerelease;
    return options;
}
} // namespace

UpdateChecker::UpdateChecker (std::unique_ptr<HttpClientIfc> client) : UpdateChecker (std::move (client), Options {}) {}

UpdateChecker::UpdateChecker (std::unique_ptr<HttpClientIfc> client, Options o)
    : shared (std::make_shared<Shared> (std::move (client))), options (withDefaultAddresses (std::move (o)))
{
}

UpdateChecker::~UpdateChecker()
{
    {
        // Getting this lock waits out listener calls in progress; a check that gets it later sees
        // closing and returns. A listener that waited for the destroying thread would deadlock
        // here.
        const std::lock_guard lock (shared->listenerMutex);
        shared->closing = true;
    }
    shared->abandoned = true;
    // Comes after abandoned is set: a check queued on checkMutex moves on once the cancelled one
    // lets go, and without the flag it would start a new request.
    shared->client->cancel();

    // A check that outlives the wait keeps the shared state (and the client) alive by itself and
    // ends without telling anyone.
    std::unique_lock lock (shared->runningMutex);
    shared->allEnded.wait_for (lock, std::chrono::milliseconds (options.destructionWaitMs),
                               [this] { return shared->running == 0; });
}

void UpdateChecker::addListener (Listener* listener)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const std::lock_guard lock (shared->listenerMutex);
    shared->listeners.add (listener);
}

void UpdateChecker::removeListener (Listener* listener)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const std::lock_guard lock (shared->listenerMutex);
    shared->listeners.remove (listener);
}

std::string UpdateChecker::getLastAnswer() const
{
    const std::lock_guard lock (shared->answerMutex);
    return shared->lastAnswer;
}

void UpdateChecker::checkForUpdates (const std::string& productName, const std::string& currentVersion)
{
    // A hyphen in the running version selects the list: "2.1.0-beta" asks prereleaseUrl, "2.1.0"
    // asks releaseUrl.
    const auto& address = currentVersion.find ('-') != std::string::npos ? options.prereleaseUrl : options.releaseUrl;

    {
        const std::lock_guard lock (shared->runningMutex);
        // Counted before the thread exists, so a destructor that runs right after cannot read zero
        // and miss this check.
        ++shared->running;
    }
    // Captures copies and the shared state but not this, which may be gone before the thread ends.
    std::thread ([s = shared, productName, currentVersion, url = address.toStdString()] {
        runCheck (s, productName, currentVersion, url);
        {
            const std::lock_guard lock (s->runningMutex);
            --s->running;
        }
        s->allEnded.notify_all();
    }).detach();
}

void UpdateChecker::runCheck (const std::shared_ptr<Shared>& shared, const std::string& productName,
                              const std::string& currentVersion, const std::string& url)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    try
    {
        const std::lock_guard checkLock (shared->checkMutex);
        if (shared->abandoned)
            return;

        const auto answer = shared->client->get (url);
        // An empty answer leaves the previous lastAnswer in place.
        if (answer.empty())
            return;

        ProductData data;
        {
            const std::lock_guard lock (shared->answerMutex);
            shared->lastAnswer = answer;
            data = parseProductData (juce::String::fromUTF8 (productName.data(), static_cast<int> (productName.size())),
                                     shared->lastAnswer);
        }

        // Versions compare part by part as numbers, so 1.10 is newer than 1.9. An empty
        // versionName gives no parts and never counts as newer.
        const bool newer = isNewerVersion (data.versionName.toStdString(), currentVersion);

        const std::lock_guard lock (shared->listenerMutex);
        if (shared->closing)
            return;
        if (newer)
            shared->listeners.call ([&data] (Listener& l) { l.onUpdatesAvailable (data); });
        shared->listeners.call ([] (Listener& l) { l.onUpdateCheckFinished(); });
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Update check failed: {}", e.what());
    }
}
