#include "testing/unprivileged_scope.h"

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace ferrin::testing
{
UnprivilegedScope::UnprivilegedScope() : uid (::geteuid()), gid (::getegid())
{
    if (uid != 0)
        return;
    const auto* nobody = ::getpwnam ("nobody");
    const uid_t userId = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t groupId = nobody != nullptr ? nobody->pw_gid : 65534;
    // The group first: once the user is not the superuser, the group may no longer be changed.
    if (::setegid (groupId) != 0)
    {
        why = "the superuser's group could not be given up: " + juce::String (std::strerror (errno));
        return;
    }
    if (::seteuid (userId) != 0)
    {
        why = "the superuser's rights could not be given up: " + juce::String (std::strerror (errno));
        ::setegid (gid);
        return;
    }
    dropped = true;
}

UnprivilegedScope::~UnprivilegedScope()
{
    if (! dropped)
        return;
    // Giving back cannot fail while the saved user id is the superuser's; if it did, the tests after
    // this one would run with the wrong rights, so it ends the run.
    if (::seteuid (uid) != 0 || ::setegid (gid) != 0)
        std::abort();
}
} // namespace ferrin::testing
