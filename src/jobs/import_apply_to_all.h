#pragma once

#include <atomic>

// The import dialog's "Apply to all" choice for projects with samples: set by the dialog together
// with the choice it remembers, cleared by the job manager when a new batch of tasks arrives while
// nothing waits, so that the next import asks again.
inline std::atomic<bool> importApplyToAll { false };
