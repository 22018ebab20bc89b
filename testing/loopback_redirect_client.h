#pragma once

#include <memory>
#include <string>

#include "services/http_client_factory.h"

namespace ferrin::testing
{
// An HTTP client that sends every request to a loopback server in place of the host it names: the
// path and query stay, scheme, host and port become the server's ("http://127.0.0.1:port"). Code
// that talks to the update service then reaches the test's server and never the network.
class LoopbackRedirectClient : public HttpClientIfc
{
public:
    explicit LoopbackRedirectClient (std::string serverBaseUrl);
    ~LoopbackRedirectClient() override;

    std::string get (const std::string& url) override;
    void cancel() override;

    static std::string redirect (const std::string& url, const std::string& serverBaseUrl);

private:
    std::string base;
    std::unique_ptr<HttpClientIfc> client;
};

// A factory of such clients for one server.
HttpClientFactory loopbackClients (std::string serverBaseUrl);
} // namespace ferrin::testing
