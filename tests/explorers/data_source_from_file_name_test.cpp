#include <gtest/gtest.h>

#include "explorers/data_source_from_file_name.h"

namespace
{
struct FileNameCase
{
    const char* name;
    int dataSource;
};

TEST (DataSourceFromFileName, ChoosesTheViewByTheExtensionAlone)
{
    const FileNameCase cases[] {
        { "/music/kick.wav", 1 },
        { "bank.pt-snd", 4 },
        { "song.pt-prj", 3 },
        { "lead.pt-pst", 2 },
        { "lead.fnpst", 5 },
        { "/a.b/noext", 1 },  // the last "." lies before the last separator
        { "LEAD.PT-PST", 1 }, // case-sensitive
        { ".pst", 2 },
        { "", 1 },
        { "/music/v1.0/kick_snd", 1 }, // a dot in a folder name is no extension
        { "/music/v1.0/kick.mr2prj", 3 },
        { "/music/presets/warm.oypst", 2 },
        { "noext", 1 },
        { "a\\b.c\\d", 1 }, // a backslash is no separator here: ".c\\d" ends with none of the tokens
    };

    for (const auto& c : cases)
        EXPECT_EQ (dataSourceFromFileName (c.name), c.dataSource) << c.name;
}

TEST (DataSourceFromFileName, ExtensionFollowsTheLastSeparator)
{
    EXPECT_EQ (extensionWithDot ("/x/y.wav"), ".wav");
    EXPECT_EQ (extensionWithDot ("/x.y/z"), "");
    EXPECT_EQ (extensionWithDot ("song.mr2prj"), ".mr2prj");
    EXPECT_EQ (extensionWithDot ("/x/archive.tar.gz"), ".gz");
}
} // namespace
