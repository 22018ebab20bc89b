#pragma once

#include <optional>
#include <string>

// The only addresses the HTTP client contacts: https anywhere, plain http only to 127.0.0.1 (the
// loopback test server). Anything else (other schemes, "file:", user info, control characters) is
// refused before it reaches the transport.
bool isAllowedHttpAddress (const std::string& url);

// Whether an answer's status sends the client elsewhere (301, 302, 303, 307, 308).
bool isRedirectStatus (long status);

// A redirect target must pass the same rule, and an https address never hands over to plain http
// (which would let a remote service point the client at the local machine).
bool isAllowedRedirect (const std::string& from, const std::string& to);

// The absolute address a redirect's Location header points to, seen from the address that answered;
// nothing when the header is empty or the base has no scheme and host.
std::optional<std::string> resolveRedirectTarget (const std::string& base, const std::string& location);
