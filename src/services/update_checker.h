#pragma once

#include <memory>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "services/http_client_ifc.h"

// Asks the maker's update service for its product list on a background thread and tells the
// listeners, on that thread, when a newer version is offered.
class UpdateChecker
{
public:
    struct ProductData
    {
        juce::String productName;
        juce::String versionName; // empty when nothing was found
        // Both come from the network: open them only through the launcher, which checks them.
        juce::String downloadUrl;
        juce::String link;
    };

    // Called on the check's thread; a listener hands its work to the message thread itself and
    // must not wait for that thread here.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onUpdatesAvailable (ProductData data) = 0;
        virtual void onUpdateCheckFinished() = 0;
    };

    struct Options
    {
        juce::String releaseUrl;    // default: the release product list
        juce::String prereleaseUrl; // default: the pre-release product list
        // How long destruction waits for running checks. None by default: the checker is destroyed
        // on the message thread, and a name lookup that a dead DNS server never answers cannot be
        // interrupted.
        int destructionWaitMs = 0;
    };

    explicit UpdateChecker (std::unique_ptr<HttpClientIfc> client);
    UpdateChecker (std::unique_ptr<HttpClientIfc> client, Options options);
    // Abandons a request in flight and waits for the checks to end at most destructionWaitMs; a check
    // still running keeps what it uses alive itself. No listener is called once this has begun.
    ~UpdateChecker();

    // Add and remove listeners on the message thread, while no check runs.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Returns at once, also while an earlier check is still running: the checks run one after
    // another, each on a thread of its own.
    void checkForUpdates (const std::string& productName, const std::string& currentVersion);

    // The last non-empty answer of the service, copied under the checker's mutex. The mutex is never
    // held while the network is asked, so the message thread may call this at any time.
    std::string getLastAnswer() const;

    static ProductData parseProductData (const juce::String& productName, const std::string& text);
    static std::vector<int> parseVersion (const std::string& version);
    static bool isNewerVersion (const std::string& offered, const std::string& current);

private:
    struct Shared;
    static void runCheck (const std::shared_ptr<Shared>& shared, const std::string& productName,
                          const std::string& currentVersion, const std::string& url);

    std::shared_ptr<Shared> shared;
    const Options options;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
