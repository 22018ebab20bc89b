#pragma once

#include <atomic>

// Import choices that outlive one import dialog, for the whole run of the application.

// The last drop of computer files held more than one file: the import dialog then offers "Apply to all".
inline std::atomic<bool> multipleFilesDropped { false };
