// Arbitrary bytes as a small tree made on disk in a fresh folder: folders, files (empty or not,
// some with an audio or preset extension in any case), symbolic links (to the tree's own folders,
// its parent, the root, its files, or nothing) and FIFOs, named with any bytes but "/" and NUL.
// The tree is walked as a folder copy plans it: every file of a kind the copy takes, whatever the
// case of its extension, is listed exactly once; no link is followed and nothing outside the folder
// is named; each listed file becomes a device place that reads back as itself, with its size.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "base/utf8_text.h"
#include "device_api/device_charset.h"
#include "jobs/computer_folder_walk.h"
#include "jobs/locurl.h"

namespace
{
// The kinds a folder copy takes: the audio formats JUCE reads, a device's presets, or everything.
juce::String walkedKinds (uint8_t choice)
{
    static const juce::String audio = [] {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return formats.getWildcardForAllFormats();
    }();
    const juce::String kinds[] = { audio, "*.pt-pst;*.ptpst", "*" };
    return kinds[choice % 3];
}

const char* const extensions[] = { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".pt-pst", ".txt" };

// A fresh folder of this process's own, removed with all it holds when the input is done.
struct ScratchTree
{
    std::filesystem::path root;

    ScratchTree()
    {
        static int inputs = 0;
        root = std::filesystem::temp_directory_path() / ("ferrin-walk-fuzz-" + std::to_string (::getpid()) + "-" + std::to_string (++inputs));
        std::filesystem::create_directory (root);
    }

    ~ScratchTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored); // removes links, never what they lead to
    }
};

struct Bytes
{
    const uint8_t* data;
    size_t size;

    bool empty() const { return size == 0; }
    uint8_t next()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

enum class Kind
{
    folder,
    file,
    link,
    fifo
};

struct Made
{
    std::string path; // below the root, as the file system holds it
    Kind kind;
    size_t size = 0;
    bool underWalkable = false; // every folder above it is walked into
    bool walkable = false;      // a folder walked into: its name is valid text, not only dots
};

bool onlyDots (std::string_view name)
{
    return name.find_first_not_of ('.') == std::string_view::npos;
}

std::string nameFrom (Bytes& in)
{
    std::string name;
    for (int length = 1 + in.next() % 24; length > 0; --length)
    {
        const auto byte = static_cast<char> (in.next());
        name += (byte == '/' || byte == 0) ? '_' : byte;
    }
    return name;
}

// An extension of the list in the case the input picks, letter by letter.
std::string extensionFrom (Bytes& in)
{
    std::string extension = extensions[in.next() % std::size (extensions)];
    const auto cases = in.next();
    for (size_t i = 0; i < extension.size(); ++i)
        if ((cases >> (i % 8)) & 1)
            extension[i] = static_cast<char> (std::toupper (static_cast<unsigned char> (extension[i])));
    return extension;
}

bool isWanted (const std::string& name, const juce::StringArray& wildcards)
{
    return ! onlyDots (name) && matchesFileKind (validText (name), wildcards);
}

// Whether the name ends, in any case, with the extension of one of the "*.ext" wildcards.
bool endsWithAKindInAnyCase (const std::string& name, const juce::StringArray& wildcards)
{
    const auto lower = juce::String (validText (name)).toLowerCase();
    for (const auto& w : wildcards)
        if (w == "*" || (w.startsWith ("*.") && w.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-.") && lower.endsWith (w.substring (1))))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Bytes in { data, size };
    const auto wildcard = walkedKinds (in.next());
    const auto wildcards = splitWildcards (wildcard);

    ScratchTree tree;
    const auto root = tree.root.string();
    std::vector<Made> made;
    std::vector<size_t> open; // the folders entered, as indices into `made`
    const auto parentPath = [&] { return open.empty() ? std::string() : made[open.back()].path + "/"; };
    const auto parentWalkable = [&] { return open.empty() || made[open.back()].walkable; };

    while (! in.empty() && made.size() < 48)
    {
        const auto op = in.next() % 8;
        if (op == 1)
        {
            if (! open.empty())
                open.pop_back();
            continue;
        }
        auto name = nameFrom (in);
        if (op == 7)
            name += extensionFrom (in);
        const auto path = parentPath() + name;
        const auto full = root + "/" + path;
        Made entry { path, Kind::file, 0, parentWalkable() };
        bool done = false;
        switch (op)
        {
            case 0:
            {
                entry.kind = Kind::folder;
                done = ::mkdir (full.c_str(), 0700) == 0;
                break;
            }
            case 4:
            case 5:
            {
                entry.kind = Kind::link;
                const auto choice = in.next();
                std::string target;
                if (op == 4)
                {
                    const std::string places[] = { ".", "..", root, "/", tree.root.parent_path().string() };
                    target = places[choice % std::size (places)];
                }
                else
                    target = made.empty() || choice % 4 == 0 ? std::string ("nothing-here") : root + "/" + made[choice % made.size()].path;
                done = ::symlink (target.c_str(), full.c_str()) == 0;
                break;
            }
            case 6:
            {
                entry.kind = Kind::fifo;
                done = ::mkfifo (full.c_str(), 0600) == 0;
                break;
            }
            default:
            {
                // Empty files, and files of up to 63 bytes taken from the input.
                std::string body;
                for (auto length = op == 3 ? 0 : in.next() % 64; length > 0; --length)
                    body += static_cast<char> (in.next());
                if (auto* f = std::fopen (full.c_str(), "wbx"))
                {
                    done = std::fwrite (body.data(), 1, body.size(), f) == body.size();
                    done = std::fclose (f) == 0 && done;
                }
                entry.size = body.size();
                break;
            }
        }
        if (! done)
            continue;
        made.push_back (entry);
        if (entry.kind == Kind::folder && open.size() < 6)
        {
            made.back().walkable = entry.underWalkable && isWellFormedUtf8 (name) && ! onlyDots (name);
            open.push_back (made.size() - 1);
        }
    }

    // The walk of a folder copy: files and folders of the kinds taken, no link to a folder followed.
    const auto found = findComputerFiles (juce::File (juce::String (root)), juce::File::findFilesAndDirectories, true, wildcard, juce::File::FollowSymlinks::no);

    std::map<std::string, const Made*> byPath;
    for (const auto& m : made)
        byPath[root + "/" + m.path] = &m;
    std::map<std::string, int> listed;
    for (const auto& file : found.files)
    {
        const std::string full = file.getFullPathName().toStdString();
        const auto it = byPath.find (full);
        // Only what was made in the folder is named, each once, and nothing below a link.
        if (it == byPath.end() || ++listed[full] > 1 || ! it->second->underWalkable)
            __builtin_trap();
        const auto& m = *it->second;
        const auto name = m.path.substr (m.path.rfind ('/') + 1);
        if (! isWanted (name, wildcards))
            __builtin_trap();
        if (file.isDirectory())
            continue;

        // Planned as a copy to a device: its place there, rebuilt under the destination, reads back
        // as itself.
        const auto source = Locurl::fromFile (file);
        if (source.getFullPath() != file.getFullPathName() || (m.kind == Kind::file && source.getSize() != m.size))
            __builtin_trap();
        const auto back = Locurl::fromString (source.toString());
        if (back.getFullPath() != source.getFullPath())
            __builtin_trap();
        const Locurl destination (2, source.rebaseFolder (juce::String (root), "/samples/"), source.name, false, source.getSize());
        auto expectedFolder = juce::String ("/samples/");
        if (const auto slash = m.path.rfind ('/'); slash != std::string::npos)
            expectedFolder += juce::String (validText (m.path.substr (0, slash))) + "/";
        if (destination.path != expectedFolder || destination.name != juce::String (validText (name)))
            __builtin_trap();
        const auto device = Locurl::fromString (destination.toString());
        if (device.location != 2 || device.path != destination.path || device.name != destination.name)
            __builtin_trap();
        toDeviceCharset (destination.path + destination.name);
    }

    // Every regular file of a kind taken, below folders that can be walked, is listed; one whose
    // name is not valid text is reported instead.
    for (const auto& m : made)
    {
        const auto name = m.path.substr (m.path.rfind ('/') + 1);
        const auto full = root + "/" + m.path;
        if (endsWithAKindInAnyCase (name, wildcards) && ! onlyDots (name) && ! isWanted (name, wildcards))
            __builtin_trap();
        if (m.kind != Kind::file || ! m.underWalkable || ! isWanted (name, wildcards))
            continue;
        if (isWellFormedUtf8 (name) ? listed[full] != 1 : ! found.unrepresentable.contains (juce::String (validText (full))))
            __builtin_trap();
    }
    return 0;
}
