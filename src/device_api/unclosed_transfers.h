#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace norvane::midi_rpc
{
class RpcDevice;

// A transfer whose device went away before its reader or writer was closed leaves that handle open
// on the device, which keeps it across an unplug: the file stays busy (no delete, no rename, no new
// writer) and a slot answers that it is busy. What would close each such handle is kept here, by the
// link the device is reached through, and sent by the next device object made for that link before
// it reports itself connected.
class UnclosedTransfers
{
public:
    // Closes one transfer's handle on `device` and takes away what the transfer left; false when
    // the device did not answer, so that it is tried again on the next connection.
    using Closing = std::function<bool (RpcDevice& device)>;

    void keep (const std::string& link, Closing closing);
    bool holdsAny (const std::string& link) const;
    // Sends every closing kept for the link through `device`; those it did not answer stay.
    void closeOn (const std::string& link, RpcDevice& device);

private:
    mutable std::mutex lock;
    std::map<std::string, std::vector<Closing>> byLink;
};
} // namespace norvane::midi_rpc
