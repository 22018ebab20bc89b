#pragma once

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

// A file or folder whose name holds any bytes Linux allows (such as the overlong zero C0 80 of no
// valid UTF-8), made and removed by its bytes: JUCE cannot name it, and its own folder walks (a
// scratch folder's clean-up among them) must not meet it.
class RawNamedFile
{
public:
    RawNamedFile (const juce::File& folder, const std::string& name, bool folderEntry = false)
        : RawNamedFile (folder.getFullPathName().toStdString() + "/" + name, folderEntry)
    {
    }

    RawNamedFile (const std::string& fullPath, bool folderEntry) : path (fullPath), isFolder (folderEntry)
    {
        if (isFolder)
            made = ::mkdir (path.c_str(), 0700) == 0;
        else if (const int fd = ::open (path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600); fd >= 0)
            made = ::write (fd, "RIFF", 4) == 4 && ::close (fd) == 0;
    }

    ~RawNamedFile()
    {
        if (isFolder)
            ::rmdir (path.c_str());
        else
            ::unlink (path.c_str());
    }

    RawNamedFile (const RawNamedFile&) = delete;
    RawNamedFile& operator= (const RawNamedFile&) = delete;

    const std::string path;
    const bool isFolder;
    bool made = false;
};
