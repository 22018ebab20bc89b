#include "jobs/accepted_file_kinds.h"

// Until the file kinds of the device families are known to the jobs, no file is taken as a project
// file; the manager then sizes it as audio or by its file size.
bool deviceFamilyAcceptsFile (uint8_t, const juce::String&)
{
    return false;
}
