/*
 * Stores files and folders as two flat collections keyed by full path, with the tree implied by
 * the path text alone. Operations that take a path normalise it first, and changes keep two rules:
 * no path is both a file and a folder, and the parent of each entry is an existing folder. Content
 * hashes are worked out on first need and kept by path, so an operation that changes or moves
 * files must drop the hashes it touches before a listing or hash lookup reads them again.
 */
#include "testing/device_simulator/simulated_file_system.h"

#include "device_api/streaming_file_hash.h"

namespace ferrin::testing
{
// "/a/b/" becomes "/a/b", while "", "a/b" and "/a//b" are refused. The names "." and ".." pass as
// plain text and are not resolved.
std::optional<std::string> normaliseDevicePath (const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::string p = path;
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.size() > 1 && p.find ("//") != std::string::npos)
        return std::nullopt;
    return p;
}

std::string parentDevicePath (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    // A slash at index 0 means the parent is the root, which substr would turn into an empty
    // string. The root is its own parent, so climbing loops must stop there and child listings
    // must skip it.
    return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
}

std::string listedName (const std::string& name)
{
    constexpr size_t nameFieldBytes = 255;
    return name.substr (0, nameFieldBytes);
}

namespace
{
std::string nameOf (const std::string& path)
{
    return path.substr (path.find_last_of ('/') + 1);
}

bool isInside (const std::string& path, const std::string& folder)
{
    // The added slash keeps "/ab" from counting as inside "/a", and the size test keeps a folder
    // from being inside itself. The root already ends in a slash and gets no second one.
    const auto prefix = folder == "/" ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0;
}
} // namespace

bool SimulatedFileSystem::addFolder (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || files.contains (*path))
        return false;
    // Checks run on the way up and inserts on the way back down, so a file among the ancestors
    // refuses the call before any folder is made. A folder that already exists counts as success.
    if (*path != "/" && ! addFolder (parentDevicePath (*path)))
        return false;
    folders.insert (*path);
    return true;
}

bool SimulatedFileSystem::putFile (const std::string& raw, std::vector<uint8_t> bytes)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || *path == "/" || folders.contains (*path) || ! addFolder (parentDevicePath (*path)))
        return false;
    files[*path] = std::move (bytes);
    // The file may replace an older one, whose kept hash would otherwise be given out for the new
    // bytes.
    hashes.erase (*path);
    return true;
}

bool SimulatedFileSystem::isFolder (const std::string& raw) const
{
    const auto path = normaliseDevicePath (raw);
    return path && folders.contains (*path);
}

// The pointer leads into the map, so it goes stale when the file is deleted or when renaming a
// folder rebuilds the map.
const std::vector<uint8_t>* SimulatedFileSystem::file (const std::string& raw) const
{
    const auto path = normaliseDevicePath (raw);
    if (! path)
        return nullptr;
    const auto it = files.find (*path);
    return it == files.end() ? nullptr : &it->second;
}

std::vector<std::string> SimulatedFileSystem::filePaths() const
{
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files)
        paths.push_back (path);
    return paths;
}

std::vector<norvane::FsDirEntry> SimulatedFileSystem::list (const std::string& raw) const
{
    std::vector<norvane::FsDirEntry> entries;
    const auto folder = normaliseDevicePath (raw);
    if (! folder || ! folders.contains (*folder))
        return entries;
    for (const auto& f : folders)
        if (f != "/" && parentDevicePath (f) == *folder)
            entries.push_back ({ 0, 0, false, folderType, nameOf (f) });
    for (const auto& [path, bytes] : files)
        if (parentDevicePath (path) == *folder)
            entries.push_back ({ storedHash (path, bytes), static_cast<uint32_t> (bytes.size()), false, fileType, nameOf (path) });
    if (const auto extra = listedEntries.find (*folder); extra != listedEntries.end())
        entries.insert (entries.end(), extra->second.begin(), extra->second.end());
    for (auto& entry : entries)
        entry.name = listedName (entry.name);
    return entries;
}

void SimulatedFileSystem::addListedEntry (const std::string& raw, norvane::FsDirEntry entry)
{
    if (const auto folder = normaliseDevicePath (raw))
        listedEntries[*folder].push_back (std::move (entry));
}

bool SimulatedFileSystem::createFolder (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || folders.contains (*path) || files.contains (*path) || ! folders.contains (parentDevicePath (*path)))
        return false;
    folders.insert (*path);
    return true;
}

bool SimulatedFileSystem::deleteFolder (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || *path == "/" || ! folders.contains (*path))
        return false;
    for (const auto& f : folders)
        if (isInside (f, *path))
            return false;
    for (const auto& [p, bytes] : files)
        if (isInside (p, *path))
            return false;
    // No kept hash has to go, because a folder that passed the checks above holds no files.
    folders.erase (*path);
    return true;
}

bool SimulatedFileSystem::deleteFolderWithContent (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || *path == "/" || ! folders.contains (*path))
        return false;
    std::erase_if (folders, [&] (const std::string& f) { return f == *path || isInside (f, *path); });
    std::erase_if (files, [&] (const auto& file) { return isInside (file.first, *path); });
    // Dropping every hash is more than needed, but it costs no more than working the remaining
    // ones out again on next use.
    hashes.clear();
    return true;
}

bool SimulatedFileSystem::deleteFile (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (path)
        hashes.erase (*path);
    return path && files.erase (*path) == 1;
}

bool SimulatedFileSystem::rename (const std::string& rawFrom, const std::string& rawTo)
{
    const auto from = normaliseDevicePath (rawFrom);
    const auto to = normaliseDevicePath (rawTo);
    // An existing entry counts as a taken target, so renaming something to its own path is
    // refused.
    if (! from || ! to || *from == "/" || *to == "/" || folders.contains (*to) || files.contains (*to)
        || ! folders.contains (parentDevicePath (*to)))
        return false;
    hashes.clear();
    // Taking the node out of the map lets its key change without copying the file's content.
    if (auto node = files.extract (*from))
    {
        node.key() = *to;
        files.insert (std::move (node));
        return true;
    }
    // Moving "/a" to "/a/b" would leave the new path without its parent, so a target inside the
    // source is refused.
    if (! folders.contains (*from) || isInside (*to, *from))
        return false;
    // A folder moves with everything inside it.
    auto moved = [&] (const std::string& p) { return *to + p.substr (from->size()); };
    // Keys of a set or map cannot be edited in place, so both collections are built anew. With
    // "/a" renamed to "/x", "/a/b/c" becomes "/x/b/c" and "/ab" stays. Nothing can already lie
    // below a free target, so moved paths do not collide with others.
    std::set<std::string> newFolders;
    for (const auto& f : folders)
        newFolders.insert (f == *from || isInside (f, *from) ? moved (f) : f);
    std::map<std::string, std::vector<uint8_t>> newFiles;
    for (auto& [p, bytes] : files)
        newFiles[isInside (p, *from) ? moved (p) : p] = std::move (bytes);
    folders = std::move (newFolders);
    files = std::move (newFiles);
    return true;
}

bool SimulatedFileSystem::canCreateFile (const std::string& raw) const
{
    const auto path = normaliseDevicePath (raw);
    // A file already at the path is no obstacle, so a write may replace it.
    return path && *path != "/" && ! folders.contains (*path) && folders.contains (parentDevicePath (*path));
}

std::optional<std::string> SimulatedFileSystem::findByHashAndSize (uint32_t hash, uint32_t size) const
{
    // The size is compared first, so a hash is worked out only for files whose size already fits.
    for (const auto& [path, bytes] : files)
        if (bytes.size() == size && storedHash (path, bytes) == hash)
            return path;
    return std::nullopt;
}

uint64_t SimulatedFileSystem::bytesStored() const
{
    uint64_t total = 0;
    for (const auto& [path, bytes] : files)
        total += bytes.size();
    return total;
}

// The lookup goes by path alone and does not notice changed bytes. It may write to the cache
// although it is const, so even listing and searching need the caller's lock.
uint32_t SimulatedFileSystem::storedHash (const std::string& path, const std::vector<uint8_t>& bytes) const
{
    const auto known = hashes.find (path);
    if (known != hashes.end())
        return known->second;
    return hashes[path] = contentHash (bytes);
}

uint32_t SimulatedFileSystem::contentHash (const std::vector<uint8_t>& bytes)
{
    return norvane::midi_rpc::StreamingFileHash (bytes).getValue();
}
} // namespace ferrin::testing
