/*
 * Removes the owned path on destruction, even a dangling link, which exists() denies.
 */
#include "jobs/temp_file.h"

#include "base/log.h"

TempFile::~TempFile()
{
    if (file == juce::File() || ! (file.exists() || file.isSymbolicLink()))
        return;
    if (! file.deleteRecursively (false))
        ferrin::log::error ("Couldn't remove temp file");
}
