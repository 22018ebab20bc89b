/*
 * Falls back to a default HttpClient when the factory is empty or returns null.
 */
#include "services/http_client_factory.h"

#include "services/http_client.h"

std::unique_ptr<HttpClientIfc> makeHttpClient (const HttpClientFactory& factory)
{
    if (factory)
        if (auto client = factory())
            return client;
    return std::make_unique<HttpClient>();
}
