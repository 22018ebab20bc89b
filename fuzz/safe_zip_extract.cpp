// Arbitrary bytes as a zip archive extracted into a scratch folder: nothing may appear beside
// the target folder, and nothing inside it may be a symbolic link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jobs/safe_zip.h"

namespace
{
const juce::File& scratch()
{
    static const juce::File folder = [] {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fuzz-zip-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();
        return juce::File (pattern);
    }();
    return folder;
}

// A symbolic link, or a partly written file left behind by a failed entry.
bool holdsLinksOrPartialFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        if (entry.getFile().isSymbolicLink() || entry.getFile().getFileName().startsWith (".partial-"))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto target = scratch().getChildFile ("target");
    const auto sibling = scratch().getChildFile ("target2");
    sibling.createDirectory();

    norvane::juce_tools::SafeZipArchive archive (juce::MemoryBlock (data, size));
    (void) archive.extractTo (target); // refused or not, nothing may land outside the target

    const auto beside = scratch().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    for (const auto& f : beside)
        if (f != target && f != sibling)
            __builtin_trap();
    if (sibling.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 0)
        __builtin_trap();
    if (target.isDirectory() && holdsLinksOrPartialFiles (target))
        __builtin_trap();
    target.deleteRecursively (false);
    return 0;
}
