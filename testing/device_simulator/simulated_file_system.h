#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_link/messages/file_system_messages.h"

namespace ferrin::testing
{
// Checks a device path ("/" or "/a/b", "/" separated, no empty names) and drops one trailing "/".
std::optional<std::string> normaliseDevicePath (const std::string& path);
// "/" for "/a", "/a" for "/a/b".
std::string parentDevicePath (const std::string& path);
// A name as a device's listing carries it: its field holds at most 255 bytes, so a longer name is
// cut there (and never runs on into the next entry).
std::string listedName (const std::string& name);

// One of the device's two file systems: folders and files by path. Not locked (the simulator
// guards it). Every operation takes normalised or raw paths alike and refuses malformed ones.
class SimulatedFileSystem
{
public:
    static constexpr uint8_t folderType = 0x44; // 'D'
    static constexpr uint8_t fileType = 0x46;   // 'F'

    // Set-up: create the folder or file with every missing parent. False for a malformed path or
    // one that names the other kind of entry.
    bool addFolder (const std::string& path);
    bool putFile (const std::string& path, std::vector<uint8_t> bytes);

    bool isFolder (const std::string& path) const;
    const std::vector<uint8_t>* file (const std::string& path) const;
    std::vector<std::string> filePaths() const;

    // Folders first, then files, each by name (cut by listedName); empty for a missing folder.
    std::vector<norvane::FsDirEntry> list (const std::string& folder) const;
    // An entry given out after the folder's own, as it is but for the cut name (for names no folder
    // can hold: "", ".", "..", names holding "/", a name twice).
    void addListedEntry (const std::string& folder, norvane::FsDirEntry entry);

    // The device's own operations: false when the device refuses.
    bool createFolder (const std::string& path);            // parent exists, nothing there yet
    bool deleteFolder (const std::string& path);            // an empty folder other than "/"
    bool deleteFolderWithContent (const std::string& path); // any folder other than "/", and all inside it
    bool deleteFile (const std::string& path);
    bool rename (const std::string& from, const std::string& to); // a file or folder, target free, target's parent exists
    bool canCreateFile (const std::string& path) const;           // parent exists and no folder there

    // The first file in path order with this content hash and size.
    std::optional<std::string> findByHashAndSize (uint32_t hash, uint32_t size) const;
    uint64_t bytesStored() const;

    static uint32_t contentHash (const std::vector<uint8_t>& bytes);

private:
    // A device keeps its files' hashes; working one out at every listing and lookup made the
    // stand-in slower than the software it stands beside. Forgotten whenever files change.
    uint32_t storedHash (const std::string& path, const std::vector<uint8_t>& bytes) const;

    std::set<std::string> folders { "/" };
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, std::vector<norvane::FsDirEntry>> listedEntries;
    mutable std::map<std::string, uint32_t> hashes;
};
} // namespace ferrin::testing
