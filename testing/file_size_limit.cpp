/*
 * Lowers the process's soft file size limit and ignores SIGXFSZ, saving both earlier settings for
 * lift, which the destructor also calls.
 */
#include "testing/file_size_limit.h"

namespace ferrin::testing
{
ScopedFileSizeLimit::ScopedFileSizeLimit (uint64_t bytes)
{
    if (::getrlimit (RLIMIT_FSIZE, &previous) != 0)
        return;
    // Without this, the first write past the limit would end the process.
    struct sigaction ignore
    {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset (&ignore.sa_mask);
    if (::sigaction (SIGXFSZ, &ignore, &previousAction) != 0)
        return;
    auto limited = previous;
    limited.rlim_cur = static_cast<rlim_t> (bytes);
    // setrlimit refuses a soft limit above the hard one: 100 bytes under a hard limit of 80
    // becomes 80.
    if (limited.rlim_max != RLIM_INFINITY && limited.rlim_cur > limited.rlim_max)
        limited.rlim_cur = limited.rlim_max;
    if (::setrlimit (RLIMIT_FSIZE, &limited) != 0)
    {
        ::sigaction (SIGXFSZ, &previousAction, nullptr);
        return;
    }
    // Set last, so lift restores only after both changes succeeded.
    active = true;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    lift();
}

void ScopedFileSizeLimit::lift()
{
    if (! active)
        return;
    ::setrlimit (RLIMIT_FSIZE, &previous);
    ::sigaction (SIGXFSZ, &previousAction, nullptr);
    active = false;
}
} // namespace ferrin::testing
