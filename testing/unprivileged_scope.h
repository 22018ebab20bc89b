#pragma once

// Runs the rest of a scope without the superuser's rights, so that permissions hold as they do for
// a user: the superuser reads a folder of mode 000 all the same. Tests run as root in containers.
// The effective user and group of the whole process become "nobody" (every thread: the C library
// passes the change on), and are given back at the end of the scope; real and saved ids stay, so
// that giving back is allowed. Files made meanwhile belong to nobody: make the fixture first.
//
//     ferrin::testing::UnprivilegedScope asUser;
//     if (! asUser.isActive()) GTEST_SKIP() << asUser.whyInactive();

#include <sys/types.h>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
class UnprivilegedScope
{
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope (const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator= (const UnprivilegedScope&) = delete;

    // True when permissions hold for the process now: it ran as a user anyway, or it gave up the
    // superuser's rights.
    bool isActive() const { return why.isEmpty(); }
    const juce::String& whyInactive() const { return why; }

private:
    bool dropped = false;
    uid_t uid = 0;
    gid_t gid = 0;
    juce::String why;
};
} // namespace ferrin::testing
