/*
 * Runs one HTTP request at a time on the calling thread, either a GET into a stream or a HEAD that
 * only asks for the length. Both public functions go through fetch, which makes a new Exchange for
 * each hop, runs it, and decides from the status whether to follow, fail or finish. While run
 * pumps the transfer, curl calls onHeader and onBody on that same thread, so they share the
 * activity time, byte count and abort reason with the loop without a lock. The easy handle lives
 * on after run, because fetch still reads the declared length from it.
 */
#include "services/http_download.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

#include "services/http_address_rule.h"

// The framework's web streams wait in curl for up to a second at a time and cannot be woken, so a
// download that must stop at once drives libcurl's multi interface itself, in slices.

namespace
{
using Clock = std::chrono::steady_clock;
using Outcome = HttpDownloadResult::Outcome;

// Bounds how late a stop or a stall is noticed: a stall limit of 30000 ms is seen after about
// 30050 ms at the latest while the loop is only waiting.
constexpr int waitSliceMs = 50;

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    // The size test must come first, since std::equal reads prefix.size() characters of the text
    // without looking for its end. The casts keep bytes above 127 from reaching std::tolower as
    // negative values, which is undefined.
    return text.size() >= prefix.size()
        && std::equal (prefix.begin(), prefix.end(), text.begin(),
                       [] (char a, char b) { return std::tolower (static_cast<unsigned char> (a)) == std::tolower (static_cast<unsigned char> (b)); });
}

// Header lines arrive with their line end: " /next\r\n" becomes "/next".
std::string trimmed (std::string_view text)
{
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return std::string (text);
}

void initialiseCurlOnce()
{
    // Not every libcurl build allows curl_global_init in two threads at once, so the first caller
    // runs it while the others wait here.
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};
struct MultiHandle
{
    void operator() (CURLM* handle) const { curl_multi_cleanup (handle); }
};

// One request to one address; a redirect is reported, not followed.
class Exchange
{
public:
    Exchange (const HttpDownloadLimits& l, juce::OutputStream* body) : limits (l), out (body) {}

    HttpDownloadResult run (const std::string& url, const std::function<bool()>& shouldStop);

    long statusCode() const
    {
        long status = 0;
        curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    int64_t declaredLength() const
    {
        // Stays -1 when the answer declares no length, a value that no cap test takes for too
        // large.
        curl_off_t length = -1;
        curl_easy_getinfo (easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return static_cast<int64_t> (length);
    }

    // The Location header of the last answer, as sent.
    const std::string& location() const { return lastLocation; }

private:
    static size_t onHeader (char* data, size_t size, size_t count, void* self);
    static size_t onBody (char* data, size_t size, size_t count, void* self);

    size_t abortFor (Outcome outcome, juce::String reason)
    {
        abortedFor = outcome;
        abortReason = std::move (reason);
        return 0; // any count but the one handed in makes curl end the transfer
    }

    bool setOptions (const std::string& url);

    // A reference, not a copy: the limits must outlive the exchange.
    const HttpDownloadLimits& limits;
    juce::OutputStream* const out; // null: a HEAD request
    std::unique_ptr<CURL, EasyHandle> easy;
    Clock::time_point lastActivity;
    // Body bytes of this hop, including those that are dropped.
    int64_t received = 0;
    std::optional<Outcome> abortedFor;
    juce::String abortReason;
    std::string lastLocation;
};

size_t Exchange::onHeader (char* data, size_t size, size_t count, void* self)
{
    auto& x = *static_cast<Exchange*> (self);
    const auto length = size * count;
    x.lastActivity = Clock::now();

    // curl does not end the line with a NUL, so the length has to travel with the pointer.
    const std::string_view line (data, length);
    if (line.starts_with ("HTTP/"))
        x.lastLocation.clear();
    else if (startsWithIgnoringCase (line, "location:"))
        x.lastLocation = trimmed (line.substr (9));

    // The blank line ends an answer's headers: its declared length is known before any body byte.
    const bool endOfHeaders = length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n');
    // Other statuses are left out because their bodies never reach the stream; the running count
    // in onBody still caps them. An answer without a declared length passes here and is held by
    // that count too.
    if (endOfHeaders && x.out != nullptr && x.statusCode() == 200)
        if (const auto declared = x.declaredLength(); declared > x.limits.maxBodyBytes)
            return x.abortFor (Outcome::tooLarge, "The server declares " + juce::String (declared) + " bytes, more than the " + juce::String (x.limits.maxBodyBytes) + " allowed");
    return length;
}

size_t Exchange::onBody (char* data, size_t size, size_t count, void* self)
{
    auto& x = *static_cast<Exchange*> (self);
    const auto length = size * count;
    x.lastActivity = Clock::now();

    // The cap counts every body, also one that is dropped, so that no answer runs on for ever.
    if (x.received + static_cast<int64_t> (length) > x.limits.maxBodyBytes)
        return x.abortFor (Outcome::tooLarge, "More than the " + juce::String (x.limits.maxBodyBytes) + " bytes allowed arrived");
    // With a cap of 100 and 90 received, a chunk of 10 is taken and makes 100, while a chunk of 11
    // ends the transfer before any of it is written.
    x.received += static_cast<int64_t> (length);

    // The body of a redirect or of an error is not the file.
    if (x.out == nullptr || x.statusCode() != 200)
        return length;
    // Chunks go straight into the stream, so a transfer that fails later leaves the earlier bytes
    // in it.
    if (! x.out->write (data, length))
        return x.abortFor (Outcome::writeFailed, "Could not write the downloaded bytes");
    return length;
}

bool Exchange::setOptions (const std::string& url)
{
    auto* e = easy.get();
    // The chain stops at the first option curl refuses, so no request starts without its protocol
    // limit or its callbacks. Numbers are passed as long because curl_easy_setopt is variadic and
    // reads them as that type. curl copies the URL but keeps `this` as a bare pointer, so the
    // exchange must stay in place during the transfer. NOSIGNAL stops curl from using signals for
    // time-outs, which would not suit a program with several threads.
    return curl_easy_setopt (e, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        // The loopback test server is never reached through a proxy.
        && curl_easy_setopt (e, CURLOPT_NOPROXY, "127.0.0.1") == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (limits.connectTimeoutMs)) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_USERAGENT, "Ferrin") == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_NOBODY, out == nullptr ? 1L : 0L) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_HEADERFUNCTION, &Exchange::onHeader) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_HEADERDATA, this) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, &Exchange::onBody) == CURLE_OK
        && curl_easy_setopt (e, CURLOPT_WRITEDATA, this) == CURLE_OK;
}

HttpDownloadResult Exchange::run (const std::string& url, const std::function<bool()>& shouldStop)
{
    initialiseCurlOnce();
    easy.reset (curl_easy_init());
    const std::unique_ptr<CURLM, MultiHandle> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr || ! setOptions (url) || curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return { Outcome::connectionFailed, "Could not set up a request for " + juce::String (url) };

    // Declared after multi and so destroyed before it: on every return below, the easy handle
    // leaves the multi handle before that is cleaned up.
    struct Detach
    {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle (multi, easy); }
    } detach { multi.get(), easy.get() };

    // The stall clock starts before the connection does, so waiting for the first header counts as
    // well. With the default limits, curl's connect time-out of 10 s comes before the 30 s of a
    // stall.
    lastActivity = Clock::now();
    const auto stallLimit = std::chrono::milliseconds (limits.stallTimeoutMs);
    for (;;)
    {
        int running = 0;
        // Does not wait for the network; the header and body callbacks run inside this call.
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            return { Outcome::transferFailed, "The transfer from " + juce::String (url) + " failed" };
        // Tested before shouldStop, so that a transfer which has already ended is judged by its
        // result and not reported as stopped.
        if (running == 0)
            break;
        if (shouldStop && shouldStop())
            return { Outcome::stopped, "The download from " + juce::String (url) + " was stopped", 0, received };
        if (Clock::now() - lastActivity > stallLimit)
            return { Outcome::stalled,
                     "Nothing arrived from " + juce::String (url) + " for " + juce::String (limits.stallTimeoutMs) + " ms",
                     static_cast<int> (statusCode()), received };
        // Returns early when the socket is ready, so the slice does not slow down a flowing
        // transfer.
        curl_multi_poll (multi.get(), nullptr, 0, waitSliceMs, nullptr);
    }

    // curl_multi_perform reports only trouble with the multi handle; the result of the transfer
    // itself comes as a message.
    CURLcode code = CURLE_OK;
    int left = 0;
    while (auto* message = curl_multi_info_read (multi.get(), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
            code = message->data.result;

    const auto status = static_cast<int> (statusCode());
    // Must come before the test of curl's code: an abort by a callback appears there as a plain
    // write error, which would hide whether the body was too large or the stream failed.
    if (abortedFor)
        return { *abortedFor, abortReason, status, received };
    // Status 0 means that not even a status line arrived, so the server counts as never having
    // answered.
    if (code != CURLE_OK)
        return { status == 0 ? Outcome::connectionFailed : Outcome::transferFailed,
                 juce::String (url) + ": " + curl_easy_strerror (code), status, received };
    return { Outcome::done, {}, status, received };
}

HttpDownloadResult fetch (std::string url, juce::OutputStream* out, const HttpDownloadLimits& limits,
                          const std::function<bool()>& shouldStop, int64_t* declaredLength)
{
    // Covers the first address only; later ones go through isAllowedRedirect, which is also given
    // the address they come from.
    if (! isAllowedHttpAddress (url))
        return { Outcome::refusedAddress, "Refused the address " + juce::String (url) };

    for (int redirects = 0;; ++redirects)
    {
        // A new exchange per hop starts with no bytes counted and a fresh stall clock, so the body
        // cap and the stall limit hold for each hop and not for the whole chain.
        Exchange exchange (limits, out);
        auto result = exchange.run (url, shouldStop);
        // Here ok says only that the transfer ended properly: a 404 also arrives as done and is
        // sorted out below.
        if (! result.ok())
        {
            // A redirect target that does not answer is a failure of the transfer, not of its start.
            if (redirects > 0 && result.outcome == Outcome::connectionFailed)
                result.outcome = Outcome::transferFailed;
            return result;
        }

        if (isRedirectStatus (result.statusCode))
        {
            // A missing or unresolvable Location becomes an empty target, which is refused below.
            const auto target = resolveRedirectTarget (url, exchange.location()).value_or (std::string());
            // With maxRedirects at 3, the redirects met at counts 0, 1 and 2 are followed and the
            // fourth is refused, so at most four requests go out.
            if (redirects >= limits.maxRedirects)
                return { Outcome::refusedRedirect, "More than " + juce::String (limits.maxRedirects) + " redirects from " + juce::String (url),
                         result.statusCode };
            if (target.empty() || ! isAllowedRedirect (url, target))
                return { Outcome::refusedRedirect, "Refused the redirect from " + juce::String (url) + " to " + juce::String (target),
                         result.statusCode };
            url = target;
            continue;
        }

        if (result.statusCode != 200)
            return { Outcome::httpError, "Status " + juce::String (result.statusCode) + " from " + juce::String (url), result.statusCode };
        // Written only after a 200, so the caller's initial value survives every other ending.
        if (declaredLength != nullptr)
            *declaredLength = exchange.declaredLength();
        return result;
    }
}
} // namespace

HttpDownloadResult httpDownload (const std::string& url, juce::OutputStream& out, const HttpDownloadLimits& limits,
                                 const std::function<bool()>& shouldStop)
{
    return fetch (url, &out, limits, shouldStop, nullptr);
}

std::optional<int64_t> httpDeclaredLength (const std::string& url, const HttpDownloadLimits& limits, const std::function<bool()>& shouldStop)
{
    int64_t declared = -1;
    // A declared length of 0 is an answer and is returned; only a negative one means that none was
    // given.
    if (! fetch (url, nullptr, limits, shouldStop, &declared).ok() || declared < 0)
        return std::nullopt;
    return declared;
}
