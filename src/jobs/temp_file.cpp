#include "jobs/temp_file.h"

#include "services/log.h"

TempFile::~TempFile()
{
    if (file == juce::File() || ! (file.exists() || file.isSymbolicLink()))
        return;
    if (! file.deleteRecursively (false))
        ferrin::log::error ("Couldn't remove temp file");
}
