#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

#include "base/limits.h"

// Streaming HTTP downloads that the calling thread drives itself, for bodies too large to hold in
// memory at once (OS images). Every address, the first and each redirect target, must pass the
// address rule of the HTTP client (http_address_rule.h); redirects are followed here, a few at
// most. The body is capped by its declared length and by the bytes that arrive, a server that
// stops sending is given up on, and every wait lasts at most 50 ms, after which `shouldStop` is
// asked, so that a stop ends the transfer at once.
struct HttpDownloadLimits
{
    int64_t maxBodyBytes = ferrin::limits::httpDownloadBytes;
    int connectTimeoutMs = 10000;
    // No byte (of the headers or the body) for this long: the server has stopped sending.
    int stallTimeoutMs = 30000;
    int maxRedirects = 3;
};

struct HttpDownloadResult
{
    enum class Outcome
    {
        done,
        refusedAddress,   // the first address fails the rule: nothing was contacted
        connectionFailed, // no answer at all
        refusedRedirect,  // a redirect target fails the rule, or one redirect too many
        httpError,        // a status other than 200
        tooLarge,         // declared or received more than the cap
        stalled,
        stopped,
        writeFailed,
        transferFailed // the connection broke during the transfer
    };

    Outcome outcome = Outcome::transferFailed;
    juce::String reason; // for the log
    int statusCode = 0;
    int64_t bytesReceived = 0;

    bool ok() const { return outcome == Outcome::done; }
    // Nothing was fetched: the address was refused or no server answered.
    bool neverStarted() const { return outcome == Outcome::refusedAddress || outcome == Outcome::connectionFailed; }
};

// GET: writes the body of the final answer (status 200) into `out`.
HttpDownloadResult httpDownload (const std::string& url, juce::OutputStream& out, const HttpDownloadLimits& limits,
                                 const std::function<bool()>& shouldStop);

// HEAD: the body length the server declares for the address, or nothing when it declares none or
// the request fails.
std::optional<int64_t> httpDeclaredLength (const std::string& url, const HttpDownloadLimits& limits, const std::function<bool()>& shouldStop);
