/*
 * Decides whether a host name or the far end of a connected socket belongs to this computer. Both
 * public functions reduce their input to socket addresses and put them through the same address
 * test. Whatever cannot be determined counts as remote.
 */
#include "device_link/local_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace norvane::midi_rpc
{
namespace
{
bool isAddressOfThisComputer (const sockaddr* address)
{
    juce::IPAddress ip;
    if (address->sa_family == AF_INET)
    {
        const auto* in4 = reinterpret_cast<const sockaddr_in*> (address);
        // The address is stored in network byte order, so its first byte lands in address[0],
        // which the 127 test below relies on.
        ip = juce::IPAddress (reinterpret_cast<const juce::uint8*> (&in4->sin_addr.s_addr), false);
    }
    else if (address->sa_family == AF_INET6)
    {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*> (address);
        ip = juce::IPAddress (reinterpret_cast<const juce::uint8*> (in6->sin6_addr.s6_addr), true);
        // An IPv4 peer on a dual-stack socket appears as a mapped IPv6 address; unwrapped, it can
        // match the IPv4 checks.
        if (juce::IPAddress::isIPv4MappedAddress (ip))
            ip = juce::IPAddress::convertIPv4MappedAddressToIPv4 (ip);
    }
    else
    {
        return false;
    }

    if (! ip.isIPv6 && ip.address[0] == 127)
        return true;
    if (ip == juce::IPAddress::local (true))
        return true;
    for (const auto& own : juce::IPAddress::getAllAddresses (true))
        if (own == ip)
            return true;
    return false;
}
} // namespace

bool isHostOnThisComputer (const juce::String& host)
{
    if (host.isEmpty())
        return false;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the lookup would list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;

    bool allLocal = true;
    // The flag ends the loop instead of a return, so that the list is still freed.
    for (auto* a = found; a != nullptr && allLocal; a = a->ai_next)
        allLocal = a->ai_addr != nullptr && isAddressOfThisComputer (a->ai_addr);
    freeaddrinfo (found);
    return allLocal;
}

bool isPeerOnThisComputer (int socketHandle)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof (peer);
    if (socketHandle < 0 || getpeername (socketHandle, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
        return false;
    return isAddressOfThisComputer (reinterpret_cast<const sockaddr*> (&peer));
}
} // namespace norvane::midi_rpc
