#pragma once

// Linux keeps a niceness for each thread: these read and change the calling thread's own. Work
// that only feeds or follows what a user waits for (walking a dropped folder, deflating a backup
// while it is read) goes below it, so that on two busy cores the waiting side is scheduled first.
// The framework's thread priorities change nothing here for threads that are not real-time.
int threadNiceness();
// `steps` nicer than the thread is now, up to the system's limit of 19.
void makeThisThreadNicer (int steps);
