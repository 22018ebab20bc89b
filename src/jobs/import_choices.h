#pragma once

#include <atomic>

#include "jobs/import_apply_to_all.h"

// The import dialog's choices for projects with samples: they outlive one dialog, for the whole
// run of the application, and are never saved. Written on the message thread; atomic because the
// restore job's thread reads them.

// "Import only missing samples" (true) or "Import all samples" (false).
inline std::atomic<bool> importOnlyMissingSamples { true };

// "Import samples to their original file path".
inline std::atomic<bool> importToSamplePaths { false };

// The last drop of computer files held more than one file: the import dialog then offers "Apply to all".
inline std::atomic<bool> multipleFilesDropped { false };
