#pragma once

#include <string>

// A one-call HTTP GET: address in, body out, empty on any failure.
class HttpClientIfc
{
public:
    virtual ~HttpClientIfc() = default;

    virtual std::string get (const std::string& url) = 0;

    // Abandons every request in flight and refuses later ones, so that an owner being torn down on
    // the message thread never waits for the network. A client without requests to abandon ignores it.
    virtual void cancel() {}
};
