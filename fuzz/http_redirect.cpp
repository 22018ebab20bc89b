// Arbitrary base addresses and Location headers through the HTTP client's address rule, checked
// against curl's own reading of the address it would then contact: https anywhere, plain http only to
// 127.0.0.1, never from https to http, and nothing curl would read differently.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "services/http_address_rule.h"

namespace
{
struct CurlUrlDeleter
{
    void operator() (CURLU* url) const { curl_url_cleanup (url); }
};

std::string part (CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl_url_get (url, which, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string result (text);
    curl_free (text);
    return result;
}

std::string curlScheme (const std::string& address)
{
    std::unique_ptr<CURLU, CurlUrlDeleter> url (curl_url());
    if (curl_url_set (url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return {};
    return part (url.get(), CURLUPART_SCHEME);
}

// What curl makes of an address the rule let through: its scheme and host.
void checkAllowed (const std::string& address, bool mustBeHttps)
{
    std::unique_ptr<CURLU, CurlUrlDeleter> url (curl_url());
    if (curl_url_set (url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return; // curl refuses it: nothing is contacted
    const auto scheme = part (url.get(), CURLUPART_SCHEME);
    const auto host = part (url.get(), CURLUPART_HOST);
    const bool https = scheme == "https";
    if (! https && ! (scheme == "http" && host == "127.0.0.1"))
        __builtin_trap();
    if (mustBeHttps && ! https)
        __builtin_trap();
    if (! part (url.get(), CURLUPART_USER).empty() || ! part (url.get(), CURLUPART_PASSWORD).empty())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The base (the address that answered) and the Location header, split at the first NUL.
    const auto* text = reinterpret_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    const std::string base (text, zero == nullptr ? size : static_cast<size_t> (zero - text));
    const std::string location = zero == nullptr ? std::string() : std::string (zero + 1, size - base.size() - 1);

    // The client contacts only allowed addresses: only they answer with a redirect.
    if (! isAllowedHttpAddress (base))
        return 0;
    checkAllowed (base, false);

    const auto target = resolveRedirectTarget (base, location);
    if (! target)
        return 0;
    if (isAllowedRedirect (base, *target))
    {
        if (! isAllowedHttpAddress (*target))
            __builtin_trap();
        checkAllowed (*target, curlScheme (base) == "https");
    }
    return 0;
}
