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
// unit it was opened on (its model and machine identifier), and sent by the next device object that
// the same unit answers through, before that one reports itself connected. Never by the link: two
// units of one model show the same port names, and a handle number, a file or a slot of one unit
// means nothing on the other.
class UnclosedTransfers
{
public:
    // Closes one transfer's handle on `device` and takes away what the transfer left; false when
    // the device did not answer, so that it is tried again on the next connection.
    using Closing = std::function<bool (RpcDevice& device)>;

    void keep (const std::string& unit, Closing closing);
    // Sends every closing kept for the unit through `device`, which reaches that unit; those it did
    // not answer stay.
    void closeOn (const std::string& unit, RpcDevice& device);

private:
    mutable std::mutex lock;
    std::map<std::string, std::vector<Closing>> byUnit;
};
} // namespace norvane::midi_rpc
