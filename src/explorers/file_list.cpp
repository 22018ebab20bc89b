#include "explorers/file_list.h"

#include "base/thread_checks.h"
#include "jobs/computer_folder_walk.h"
#include "state/identifiers.h"

#include <optional>

namespace
{
// Only absolute paths name a file here: juce::File would resolve a relative path (or "~") against
// the process's own folders, which a dragged or dropped path never means.
std::optional<juce::File> fileOfPath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return std::nullopt;
    return juce::File (path);
}

// A computer entry rebuilt from its path alone, as the file system reports it now.
FileList::Entry entryFromPath (const juce::String& path)
{
    FileList::Entry entry;
    entry.path = path;
    if (const auto file = fileOfPath (path))
    {
        entry.location = file->getParentDirectory().getFullPathName();
        entry.name = file->getFileName();
        entry.size = file->getSize();
        entry.isDirectory = file->isDirectory();
    }
    else
    {
        entry.name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    }
    return entry;
}

juce::String extensionOf (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    return dot > path.lastIndexOfChar (juce::File::getSeparatorChar()) ? path.substring (dot + 1) : juce::String();
}
} // namespace

FileList::Entry FileList::Entry::fromValueTree (const juce::ValueTree& node)
{
    if (! node.hasProperty (IDs::location))
        return entryFromPath (node.getProperty (IDs::path, juce::String()).toString().unquoted());

    Entry entry;
    entry.location = node.getProperty (IDs::location, "/").toString();
    entry.name = node.getProperty (IDs::name, juce::String()).toString();
    entry.size = static_cast<juce::int64> (node.getProperty (IDs::size, 0));
    entry.hash = node.getProperty (IDs::hash, 0).toString();
    entry.isDirectory = static_cast<bool> (node.getProperty (IDs::isdir, false));
    entry.path = node.getProperty (IDs::path, juce::String()).toString();
    return entry;
}

FileList::Entry FileList::Entry::fromFile (const juce::File& file)
{
    Entry entry;
    entry.location = file.getParentDirectory().getFullPathName();
    entry.name = file.getFileName();
    entry.size = file.getSize();
    entry.isDirectory = file.isDirectory();
    entry.path = file.getFullPathName();
    return entry;
}

FileList FileList::fromValueTree (juce::ValueTree tree)
{
    FileList list;
    const auto meta = tree.getChildWithName (IDs::META);
    if (meta.isValid())
    {
        list.targetMachine = static_cast<int> (meta.getProperty (IDs::targetMachine, 0));
        list.cwd = meta.getProperty (IDs::cwd, juce::String()).toString();
        tree.removeChild (meta, nullptr);
    }

    list.files.reserve (static_cast<size_t> (tree.getNumChildren()));
    for (const auto& child : tree)
        list.files.push_back (Entry::fromValueTree (child));
    return list;
}

FileList FileList::fromFiles (const juce::StringArray& paths)
{
    FileList list;
    list.files.reserve (static_cast<size_t> (paths.size()));
    for (const auto& path : paths)
        if (const auto file = fileOfPath (path))
            list.files.push_back (Entry::fromFile (*file));
        else
            list.files.push_back (entryFromPath (path));
    return list;
}

FileList FileList::expandAndFilter (const FileList& list, const juce::String& pattern, const std::function<bool()>& shouldStop)
{
    // Kinds are told whatever the case of the extension ("Snare.Wav" too).
    const auto lowerPattern = pattern.toLowerCase();

    FileList result;
    for (const auto& entry : list.files)
    {
        const auto file = fileOfPath (entry.path);
        if (file && file->isDirectory())
        {
            FERRIN_ASSERT_NOT_MESSAGE_THREAD();
            // The folder is searched as itself: ";" is a legal character of a folder name here. A link
            // to a folder is not followed: it could lead back up, to a large tree elsewhere, or to a
            // folder dropped anyway, whose files would then be sent twice.
            const auto found = findComputerFiles (*file, juce::File::findFiles, true, pattern, juce::File::FollowSymlinks::no, shouldStop);
            logUnrepresentable (found.unrepresentable);
            for (const auto& item : found.files)
                result.files.push_back (Entry::fromFile (item));
            continue;
        }

        const auto extension = extensionOf (entry.path).toLowerCase();
        if (extension.isEmpty() || lowerPattern.contains (extension))
            result.files.push_back (entryFromPath (entry.path));
    }
    return result;
}

std::vector<juce::String> FileList::existingPaths (const FileList& list)
{
    std::vector<juce::String> paths;
    for (const auto& entry : list.files)
        if (const auto file = fileOfPath (entry.path))
            if (const auto full = file->getFullPathName(); full.isNotEmpty() && file->exists())
                paths.push_back (full);
    return paths;
}

juce::String FileList::describeDeviceRows (int targetMachine, const juce::String& cwd, const std::vector<DeviceRow>& rows)
{
    juce::ValueTree tree (IDs::FILELIST);
    tree.appendChild (juce::ValueTree (IDs::META, { { IDs::targetMachine, targetMachine }, { IDs::cwd, cwd } }), nullptr);
    for (const auto& row : rows)
        tree.appendChild (juce::ValueTree (IDs::FILE,
                                           { { IDs::machine, row.machine },
                                             { IDs::location, row.location },
                                             { IDs::name, row.name },
                                             { IDs::size, static_cast<juce::int64> (row.size) },
                                             { IDs::hash, static_cast<juce::int64> (row.hash) },
                                             { IDs::isdir, row.isDirectory } }),
                          nullptr);
    return tree.toXmlString();
}

juce::String FileList::describeComputerFiles (const juce::File& folder, const juce::Array<juce::File>& files)
{
    // 1: the device selector's item of the computer.
    juce::ValueTree tree (IDs::FILELIST);
    tree.appendChild (juce::ValueTree (IDs::META, { { IDs::targetMachine, 1 }, { IDs::cwd, folder.getFullPathName() } }),
                      nullptr);
    // Always one whole pair of quotes, which the reader takes off again: adding the closing quote only
    // where none ends the path would cost a name that ends with a quote its last character.
    for (const auto& file : files)
        tree.appendChild (juce::ValueTree (IDs::FILE, { { IDs::path, "\"" + file.getFullPathName() + "\"" } }), nullptr);
    return tree.toXmlString();
}
