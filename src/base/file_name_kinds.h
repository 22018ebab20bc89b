#pragma once

#include <juce_core/juce_core.h>

// What kind a file is, told by its name's ending. One rule for every door: without regard to
// case, because cameras, recorders and other systems write "KICK.WAV" and "OS.ZIP", and a name
// taken for one kind at the drop must be the same kind when the job opens it.
namespace ferrin::file_kinds
{
inline bool hasExtension (const juce::String& name, const char* extensionWithDot)
{
    return name.endsWithIgnoreCase (extensionWithDot);
}

// A zip archive: a backup, a package or an archived OS image.
inline bool isZipArchive (const juce::String& name)
{
    return hasExtension (name, ".zip");
}

// A SysEx file: an OS image or another dump.
inline bool isSysexFile (const juce::String& name)
{
    return hasExtension (name, ".syx");
}

inline bool isPresetFile (const juce::String& name)
{
    return hasExtension (name, ".pt-pst") || hasExtension (name, ".ptpst");
}
} // namespace ferrin::file_kinds
