/*
 * Creates device folders and explains refusals by looking names up in folder listings. Each lookup
 * goes through lookUpInParent, which picks the sample or raw file system and tells a missing name
 * from a listing that failed. ensureDeviceFolder normalises the path and hands it to a recursive
 * helper, while the two explaining functions only list and change nothing on the device. Results
 * are texts, and an empty one means success or nothing to report.
 */
#include "jobs/device_folder_creation.h"

#include "base/log.h"
#include "device_api/device_charset.h"

namespace
{
constexpr uint8_t folderEntryType = 0x44; // 'D'

// A failed listing has its own value so that it is not taken for proof that the name is free.
enum class FolderLookup
{
    nothing,
    folder,
    file,
    unknown, // the folder above could not be listed
};

// Lists the folder above `path` and looks for `path`'s own name there.
FolderLookup lookUpInParent (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& parent, const juce::String& name,
                             DeviceFileSystem fileSystem, juce::String& error)
{
    std::vector<norvane::FsDirEntry> entries;
    const auto listed = fileSystem == DeviceFileSystem::samples ? device.fsReadDir (toDeviceCharset (parent), entries)
                                                                : device.fsRawReadDir (toDeviceCharset (parent), entries);
    if (! listed.ok)
    {
        error = listed.error;
        return FolderLookup::unknown;
    }
    // Names are compared as device text, so the wanted name is converted once and the listed ones
    // not at all.
    const auto wanted = toDeviceCharset (name);
    for (const auto& entry : entries)
    {
        // Some devices list a name with the "/" that separates it from its folder.
        const auto entryName = ! entry.name.empty() && entry.name.front() == '/' ? entry.name.substr (1) : entry.name;
        // Every type other than the folder type counts as a file, as either one blocks the name.
        if (entryName == wanted)
            return entry.type == folderEntryType ? FolderLookup::folder : FolderLookup::file;
    }
    return FolderLookup::nothing;
}

// The text is never empty, which matters because callers read an empty result as success.
juce::String folderNotCreated (const juce::String& path, const juce::String& why)
{
    return "Could not create the folder " + path + " on the device" + (why.isEmpty() ? juce::String() : ": " + why);
}

// `path` has no trailing "/" and is not the root. Looks from the bottom up, so that a folder that is
// there already costs one listing.
juce::String ensureFolderBelowRoot (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& path, DeviceFileSystem fileSystem, bool canList)
{
    // "/a/b" splits into "/a" and "b". In "/a" the slash is at 0, where the plain substring would
    // be empty, so the parent is given as "/".
    const auto slash = path.lastIndexOfChar ('/');
    const auto parent = slash <= 0 ? juce::String ("/") : path.substring (0, slash);
    const auto name = path.substring (slash + 1);

    if (canList)
    {
        juce::String error;
        switch (lookUpInParent (device, parent, name, fileSystem, error))
        {
            case FolderLookup::folder: return {};
            case FolderLookup::file: return folderNotCreated (path, "a file of that name is in the way");
            case FolderLookup::unknown: return folderNotCreated (path, error);
            case FolderLookup::nothing: break;
        }
    }
    // The parent is dealt with before the folder itself, and the recursion stops below the root.
    // Without listings, "/a/b/c" leads to requests for "/a", "/a/b" and "/a/b/c" in that order,
    // and the first failure ends the chain.
    if (parent != "/")
        if (auto failed = ensureFolderBelowRoot (device, parent, fileSystem, canList); failed.isNotEmpty())
            return failed;

    // Two things can go wrong: the call itself (created.ok), which brings an error text, and the
    // device's own answer (ok), which brings none.
    uint8_t ok = 0;
    const auto created = fileSystem == DeviceFileSystem::samples ? device.fsCreateDir (toDeviceCharset (path), ok)
                                                                 : device.fsRawCreateDir (toDeviceCharset (path), ok);
    if (created.ok && ok != 0)
    {
        ferrin::log::info ("Created the folder {} on the device", path);
        return {};
    }
    // Without a listing a refusal may only mean that the folder is there: the write will tell.
    if (! canList && created.ok)
        return {};
    return folderNotCreated (path, created.ok ? juce::String() : created.error);
}
} // namespace

juce::String ensureDeviceFolder (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folderPath, DeviceFileSystem fileSystem)
{
    const bool samples = fileSystem == DeviceFileSystem::samples;
    if (! (samples ? device.isFsCreateDirSupported() : device.isFsRawCreateDirSupported()))
        return {};
    const bool canList = samples ? device.isFsReadDirSupported() : device.isFsRawReadDirSupported();

    // Empty parts ("//", a trailing "/") name no folder of their own.
    juce::StringArray parts;
    // "samples//kicks/" becomes the parts "samples" and "kicks" and then "/samples/kicks", the
    // form the helper requires. The false keeps a name made only of spaces, which is not an empty
    // part.
    parts.addTokens (folderPath, "/", {});
    parts.removeEmptyStrings (false);
    if (parts.isEmpty())
        return {};
    return ensureFolderBelowRoot (device, "/" + parts.joinIntoString ("/"), fileSystem, canList);
}

juce::String whyNoFolderWasMade (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folderPath, DeviceFileSystem fileSystem,
                                 const juce::String& refusal)
{
    if (! (fileSystem == DeviceFileSystem::samples ? device.isFsReadDirSupported() : device.isFsRawReadDirSupported()))
        return refusal;
    // The path is split as it comes, without the clean-up in ensureDeviceFolder, so it must have
    // no trailing "/": the name looked for would be empty.
    const auto slash = folderPath.lastIndexOfChar ('/');
    const auto parent = slash <= 0 ? juce::String ("/") : folderPath.substring (0, slash);
    juce::String error;
    switch (lookUpInParent (device, parent, folderPath.substring (slash + 1), fileSystem, error))
    {
        case FolderLookup::folder: return {};
        case FolderLookup::file: return "a file of that name is in the way";
        // An empty error falls back to the refusal, because an empty result would tell the caller
        // that the folder is there.
        case FolderLookup::unknown: return error.isNotEmpty() ? error : refusal;
        case FolderLookup::nothing: break;
    }
    return refusal;
}

juce::String whereTheDeviceTakesNoFile (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& filePath, DeviceFileSystem fileSystem)
{
    if (! (fileSystem == DeviceFileSystem::samples ? device.isFsReadDirSupported() : device.isFsRawReadDirSupported()))
        return {};
    const auto parentOf = [] (const juce::String& path) {
        const auto slash = path.lastIndexOfChar ('/');
        return slash <= 0 ? juce::String ("/") : path.substring (0, slash);
    };
    const auto nameOf = [] (const juce::String& path) { return path.substring (path.lastIndexOfChar ('/') + 1); };

    juce::String error;
    const auto folder = parentOf (filePath);
    // The folder is checked before the file, since a listing inside it says something only if it
    // exists. For "/a/b.wav" this looks for "a" in "/", then for "b.wav" in "/a". The root has no
    // parent to list and is skipped.
    if (folder != "/")
        switch (lookUpInParent (device, parentOf (folder), nameOf (folder), fileSystem, error))
        {
            case FolderLookup::nothing: return "the folder " + folder + " does not exist on the device";
            case FolderLookup::file: return folder + " is a file on the device, not a folder";
            case FolderLookup::unknown: return {};
            case FolderLookup::folder: break;
        }
    // A failed listing gives no reason here; its error text is dropped and the device's own
    // refusal stands.
    switch (lookUpInParent (device, folder, nameOf (filePath), fileSystem, error))
    {
        case FolderLookup::folder: return filePath + " is a folder on the device";
        case FolderLookup::file: return "a file " + filePath + " is already on the device";
        case FolderLookup::nothing:
        case FolderLookup::unknown: break;
    }
    return {};
}

// "Write failed" with "disk full" gives "Write failed: disk full"; if either is empty, the other
// is returned without a colon.
juce::String withReason (const juce::String& failure, const juce::String& reason)
{
    if (reason.isEmpty())
        return failure;
    return failure.isEmpty() ? reason : failure + ": " + reason;
}
