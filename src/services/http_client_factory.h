#pragma once

#include <functional>
#include <memory>

#include "services/http_client_ifc.h"

// Makes the HTTP clients of the services that talk to the update service (the update check, the
// usage ping). Tests hand in one that reaches their loopback server.
using HttpClientFactory = std::function<std::unique_ptr<HttpClientIfc>()>;

// A new client from the factory, or the program's HttpClient when the factory is empty.
std::unique_ptr<HttpClientIfc> makeHttpClient (const HttpClientFactory& factory);
