#pragma once

// A disk that fills up, for the one test that writes meanwhile: while the object lives, every file
// this process writes ends at `bytes`, and a write beyond fails as it does on a full disk (EFBIG in
// place of ENOSPC; SIGXFSZ is ignored meanwhile). It holds for the whole process, so the test must
// leave nothing else writing files until it goes.
//
//     ScopedFileSizeLimit full (64 * 1024);
//     ... run the job that writes ...
//     full.lift();                 // or let it go out of scope

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace ferrin::testing
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    // False when the limit could not be set (the test cannot then show anything).
    bool isActive() const { return active; }
    // Gives the earlier limit back now.
    void lift();

private:
    rlimit previous {};
    struct sigaction previousAction = {};
    bool active = false;
};
} // namespace ferrin::testing
