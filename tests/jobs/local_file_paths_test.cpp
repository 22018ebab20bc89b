#include <gtest/gtest.h>

#include "jobs/local_file_names.h"

TEST (LocalFilePaths, NamesAndPathsCannotLeaveTheirFolder)
{
    const struct
    {
        const char* name;
        const char* onDisk;
    } names[] { { "kick", "kick" }, { "My Song", "My Song" }, { "..", "__" }, { ".", "_" }, { "...", "___" }, { "a/b", "a_b" }, { "a\\b", "a_b" }, { "tab\there", "tab_here" }, { "..kick", "..kick" }, { ".hidden", ".hidden" }, { "", "" } };
    for (const auto& n : names)
        EXPECT_EQ (localNameFromDevice (n.name), n.onDisk) << n.name;

    const struct
    {
        const char* path;
        const char* onDisk;
    } paths[] { { "/samples/drums/kick", "samples/drums/kick" },
                { "/samples/../../etc/x", "samples/__/__/etc/x" },
                { "//a//b/", "a/b" },
                { "/a\\..\\b/c", "a_.._b/c" },
                { "/", "" } };
    for (const auto& p : paths)
        EXPECT_EQ (localRelativePathFromDevice (p.path), p.onDisk) << p.path;
}
