/*
 * Judges by text alone which addresses may be contacted, and turns a Location header into an
 * absolute address. splitAddress cuts an address into the parts that the rules then look at;
 * nothing is decoded or looked up. Resolving a target applies no rule, so a caller following
 * redirects must pass the result to isAllowedRedirect before using it.
 */
#include "services/http_address_rule.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace
{
struct AddressParts
{
    std::string scheme;    // lower case
    std::string authority; // between "//" and the path
    std::string path;      // from the first '/', '?' or '#' after the authority; may be empty
};

std::optional<AddressParts> splitAddress (const std::string& url)
{
    const auto colon = url.find ("://");
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;

    AddressParts parts;
    parts.scheme = url.substr (0, colon);
    std::transform (parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });

    const auto authorityStart = colon + 3;
    const auto authorityEnd = url.find_first_of ("/?#", authorityStart);
    parts.authority = url.substr (authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    if (authorityEnd != std::string::npos)
        parts.path = url.substr (authorityEnd);
    return parts;
}

bool hasControlCharacters (const std::string& text)
{
    return std::any_of (text.begin(), text.end(), [] (char c) {
        // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char> (c);
        return u < 0x20 || u == 0x7f;
    });
}

bool startsWithScheme (const std::string& text)
{
    const auto colon = text.find ("://");
    if (colon == std::string::npos || colon == 0 || std::isalpha (static_cast<unsigned char> (text[0])) == 0)
        return false;
    return std::all_of (text.begin(), text.begin() + static_cast<long> (colon), [] (unsigned char c) {
        return std::isalnum (c) != 0 || c == '+' || c == '-' || c == '.';
    });
}

// "127.0.0.1" with an optional decimal port, nothing else (no other spelling of the address).
bool isLoopbackAuthority (const std::string& authority)
{
    static const std::string host = "127.0.0.1";
    if (authority.compare (0, host.size(), host) != 0)
        return false;
    if (authority.size() == host.size())
        return true;
    if (authority[host.size()] != ':' || authority.size() == host.size() + 1 || authority.size() > host.size() + 6)
        return false;
    return std::all_of (authority.begin() + static_cast<long> (host.size()) + 1, authority.end(),
                        [] (unsigned char c) { return std::isdigit (c) != 0; });
}
} // namespace

bool isAllowedHttpAddress (const std::string& url)
{
    // Some URL parsers read a backslash as a slash and could see another host than splitAddress
    // does.
    if (hasControlCharacters (url) || url.find ('\\') != std::string::npos)
        return false;

    const auto parts = splitAddress (url);
    // The '@' is looked for in the authority only, so one in a path or query does not matter.
    if (! parts || parts->authority.empty() || parts->authority.find ('@') != std::string::npos)
        return false;

    if (parts->scheme == "https")
        return true;
    return parts->scheme == "http" && isLoopbackAuthority (parts->authority);
}

bool isAllowedRedirect (const std::string& from, const std::string& to)
{
    const auto isHttps = [] (const std::string& url) {
        const auto parts = splitAddress (url);
        return parts && parts->scheme == "https";
    };
    return isAllowedHttpAddress (to) && (isHttps (to) || ! isHttps (from));
}

std::optional<std::string> resolveRedirectTarget (const std::string& base, const std::string& location)
{
    if (location.empty())
        return std::nullopt;
    if (startsWithScheme (location))
        return location;

    const auto parts = splitAddress (base);
    if (! parts || parts->authority.empty())
        return std::nullopt;

    const auto origin = parts->scheme + "://" + parts->authority;
    if (location.rfind ("//", 0) == 0)
        return parts->scheme + ":" + location;
    if (location[0] == '/')
        return origin + location;

    // Relative to the folder of the current path, without its query.
    const auto path = parts->path.substr (0, parts->path.find_first_of ("?#"));
    // With the path "/x/y" and the location "z", the part up to the last slash, "/x/", is kept and
    // the result ends in "/x/z". An empty path gives "/", so host and location do not run
    // together.
    const auto slash = path.rfind ('/');
    auto target = origin;
    target.append (slash == std::string::npos ? std::string_view ("/") : std::string_view (path).substr (0, slash + 1));
    target.append (location);
    return target;
}

bool isRedirectStatus (long status)
{
    // Other 3xx codes are left out; 304, for one, means "not modified" and sends the client
    // nowhere.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
