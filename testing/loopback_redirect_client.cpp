/*
 * Lets code that asks for any host talk to one test server: get() rewrites the URL and passes it
 * to an ordinary HttpClient, to which cancel() goes as well.
 */
#include "testing/loopback_redirect_client.h"

#include "services/http_client.h"

namespace ferrin::testing
{
LoopbackRedirectClient::LoopbackRedirectClient (std::string serverBaseUrl)
    : base (std::move (serverBaseUrl)), client (std::make_unique<HttpClient>())
{
}

LoopbackRedirectClient::~LoopbackRedirectClient() = default;

std::string LoopbackRedirectClient::redirect (const std::string& url, const std::string& serverBaseUrl)
{
    const auto schemeEnd = url.find ("://");
    const auto pathStart = schemeEnd == std::string::npos ? std::string::npos : url.find ('/', schemeEnd + 3);
    return serverBaseUrl + (pathStart == std::string::npos ? std::string ("/") : url.substr (pathStart));
}

std::string LoopbackRedirectClient::get (const std::string& url)
{
    return client->get (redirect (url, base));
}

void LoopbackRedirectClient::cancel()
{
    client->cancel();
}

HttpClientFactory loopbackClients (std::string serverBaseUrl)
{
    return [base = std::move (serverBaseUrl)] { return std::make_unique<LoopbackRedirectClient> (base); };
}
} // namespace ferrin::testing
